/*
 * Builds the gas editors, the mixture dialog, the saturation table grid and the adsorptive combos,
 * and checks them through their controls and the records behind them. A test typically makes a
 * record with a list of option numbers, constructs the editor on it, changes the record or drives
 * a control, and then reads both sides back. Messages go to a scripted sink that also supplies the
 * answers, so no message box waits for a person. Program path, log, sink, units and mass spectrum
 * table are process-wide state, so they are set before an editor is built and put back afterwards.
 */
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "desktop/core/app_paths.h"
#include "desktop/core/base_units.h"
#include "desktop/core/log.h"
#include "desktop/gas/adsorptive_combos.h"
#include "desktop/gas/adsorptive_editor.h"
#include "desktop/gas/gas_ads_adsorptive.h"
#include "desktop/gas/gas_mixture_editor.h"
#include "desktop/gas/psat_table_editor.h"
#include "desktop/ui/list_fields.h"
#include "desktop/ui/ui_env.h"
#include "gas_test_support.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/grid_ctrl.h"
#include "platform/desktop/wnd.h"

using namespace qvx;
using namespace gtest_gas;

// Fontconfig keeps caches for the life of the process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this hook by its unmangled name, hence the C linkage. A "leak:" line
    // drops reports whose stack matches the given module or function name.
    return "leak:libfontconfig\n";
}

namespace {

// Creates the one QApplication on first use and never deletes it, since Qt allows a single
// instance per process and the tests share it. The arguments are static because QApplication keeps
// referring to argc and argv for as long as it lives.
QApplication& App() {
    static int argc = 1;
    static char arg0[] = "desktop_gas_tests";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The editors' messages go to a scripted sink behind an open application log.
class EditorTest : public ::testing::Test {
protected:
    // The application must exist before any widget is built, and the templates before any editor
    // is. The log is shut down before the program path moves into the scratch folder and is opened
    // again once path and sink are in place. The old path is read first so that TearDown can
    // restore it.
    void SetUp() override {
        App();
        RegisterAdsorptiveTemplates();
        StringTable::EnsureLoaded();
        m_oldProgram = GetProgramFilePath();
        CLogger::Instance().Shutdown();
        SetProgramFilePath(S(dir.File("6573")));
        SetMessageSink(sink);
        CLogMessage::OpenLog();
    }
    // Closes the log before the sink and the program path it was opened with are taken away.
    void TearDown() override {
        CLogger::Instance().Shutdown();
        SetMessageSink(nullptr);
        SetProgramFilePath(m_oldProgram);
    }
    // Makes a record that belongs to no manager and has no file. The options go in before the
    // caller builds an editor, because the choice of shown fields is already expected right after
    // construction.
    std::unique_ptr<CGasAdsAdsorptiveData> Record(const std::vector<int32_t>& options) {
        auto record =
            std::make_unique<CGasAdsAdsorptiveData>(nullptr, CFileSpec(), 0, 320, S("N2"));
        GiveOptions(*record, options);
        return record;
    }
    CScratch dir;
    // Tests count the messages in m_asked and queue answers with Script. A new fixture object is
    // made per test, so the list starts empty each time.
    std::shared_ptr<CScriptedMessageSink> sink = std::make_shared<CScriptedMessageSink>();
    CStr m_oldProgram;
};

}  // namespace

// Table-driven check of which controls a set of options brings up on form 5178.
TEST_F(EditorTest, FieldsShownPerOptions) {
    using E = CAdsorptiveDataEditor;
    // An id that is in neither list is not checked for that case; the text in what only labels a
    // failure.
    struct Case {
        const char* what;
        std::vector<int32_t> options;
        std::vector<unsigned> shown;
        std::vector<unsigned> hidden;
    };
    // The second and third cases differ in options 7181 and 7168. With 7172 alone the table
    // controls show but the correction group stays hidden, and so does kNonCondensable, which the
    // first case shows without any option. Adding the other two brings the group, kUseFSCorrection
    // and kNonCondensable up together.
    const Case cases[] = {
        {"no options",
         {},
         {E::kName, E::kArea, E::kManifold, E::kNonCondensable},
         {E::kTableLabel, E::kTableName, E::kBrowseFpi, E::kSaveTable, E::kUseFSCorrection,
          E::kGasConstant, E::kMixture, E::kActiveCombo, E::kBalanceCombo, E::kDosingFirst,
          E::kDosingGroup, E::kVaporTemperature, E::kRelationSecond, E::kCorrectionFirst, 151}},
        {"correction choice without correction",
         {7172},
         {E::kTableLabel, E::kBrowseFpi, E::kSaveTable},
         {E::kNonIdeality, E::kDensity, E::kCorrectionFirst, E::kNonCondensable, E::kPsatButton,
          E::kUseFSCorrection}},
        {"correction choice with correction and free-space row",
         {7172, 7181, 7168},
         {E::kNonIdeality, E::kDensity, E::kCorrectionFirst, E::kUseFSCorrection,
          E::kNonCondensable},
         {}},
        {"gas constant and mixtures",
         {7169, 7170},
         {E::kGasConstant, E::kMixture, E::kActivePercent, E::kActiveCombo, E::kBalanceCombo},
         {}},
        {"dosing modes 1 and 2 with vapour dosing",
         {7173, 7174, 7175},
         {E::kDosingFirst, 141, 142, E::kVaporButton, E::kOptionA, E::kOptionB,
          E::kVaporTemperature, E::kDosingGroup},
         {E::kMixtureModeButton}},
        {"dosing mode 1 only",
         {7173},
         {E::kDosingFirst, 141},
         {142, E::kVaporButton, E::kOptionA, E::kOptionB, E::kVaporTemperature}},
    };
    // A new record and editor per case keep one case's state out of the next. The editor is
    // declared after the record it works on, so it is destroyed first.
    for (const Case& c : cases) {
        auto record = Record(c.options);
        CAdsorptiveDataEditor editor(5178, *record, nullptr, false);
        for (unsigned id : c.shown) EXPECT_TRUE(editor.IsControlShown(id)) << c.what << " " << id;
        for (unsigned id : c.hidden) EXPECT_FALSE(editor.IsControlShown(id)) << c.what << " " << id;
    }
}

// Walks one editor through pressure and mode changes. The record is written directly and the
// editor's handler is then called by hand, which stands for the user's action.
TEST_F(EditorTest, VapourDosingRules) {
    auto record = Record({7173, 7174, 7175, 7184});
    // 801 disables the vapour button and 800 enables it, which places the limit between the two
    // values and lets 800 itself pass.
    record->Data().manifoldPressure = 801.0;
    CAdsorptiveDataEditor editor(5178, *record, nullptr, false);
    ASSERT_NE(editor.DosingRadio(), nullptr);
    EXPECT_FALSE(editor.IsControlEnabled(CAdsorptiveDataEditor::kVaporButton));
    record->Data().manifoldPressure = 800.0;
    // A write through Data() does not reach the control by itself; this call makes the editor look
    // at the pressure again.
    editor.UpdateVaporButton();
    EXPECT_TRUE(editor.IsControlEnabled(CAdsorptiveDataEditor::kVaporButton));

    // Both options start at 1 so that their reset to 0 by the mode change can be seen.
    record->Data().dosingOptionA = record->Data().dosingOptionB = 1;
    // Mode 3 is the vapour mode here: entering it raises the vapour flag and shows
    // kRelationSecond.
    record->Data().dosingMode = 3;
    editor.OnDosingModeChanged();
    EXPECT_EQ(record->Data().dosingOptionA, 0);
    EXPECT_EQ(record->Data().dosingOptionB, 0);
    EXPECT_TRUE(editor.VaporFlag());
    EXPECT_TRUE(editor.IsControlShown(CAdsorptiveDataEditor::kRelationSecond));

    // Temperature control is switched on while the mode is still 3, so that leaving for mode 0 has
    // something to clear.
    record->Data().vaporTempControlled = 1;
    editor.UpdateVaporTemperatureRange();
    record->Data().dosingMode = 0;
    editor.OnDosingModeChanged();
    EXPECT_EQ(record->Data().vaporTempControlled, 0);
    EXPECT_FALSE(editor.VaporFlag());
    EXPECT_FALSE(editor.IsControlShown(CAdsorptiveDataEditor::kRelationSecond));
}

// Covers a form that offers vapour dosing as a single check box. Its template is derived from the
// full form, so the remaining controls stay as the editor expects them.
TEST_F(EditorTest, FormWithoutDosingRadioFollowsTheVapourCheck) {
    const SDlgTemplate* full = FindDialogTemplate(5178);
    ASSERT_NE(full, nullptr);
    SDlgTemplate small;
    // An id of its own keeps the registration from replacing form 5178, which other tests look up.
    small.templateId = 9871;
    // Copies the full form's items except ids 140 to 144, which leaves the editor without a dosing
    // radio.
    for (const SDlgItem& item : full->items)
        if (item.id < 140 || item.id > 144) small.items.push_back(item);
    small.items.push_back(
        {CAdsorptiveDataEditor::kVaporCheck, ECtlKind::Check, 0, "Vapour", 30, 0});
    RegisterDialogTemplate(small);
    auto record = Record({});
    CAdsorptiveDataEditor editor(9871, *record, nullptr, false);
    EXPECT_EQ(editor.DosingRadio(), nullptr);
    // The cast relies on the item having been declared as ECtlKind::Check above. A missing field
    // stays null through static_cast and is caught by the assertion.
    auto* check = static_cast<CMMCheckField*>(editor.FindField(CAdsorptiveDataEditor::kVaporCheck));
    ASSERT_NE(check, nullptr);
    // The first click selects dosing mode 3 in the record, the second returns it to 0.
    check->Click();
    EXPECT_EQ(record->GetDosingMode(), 3);
    check->Click();
    EXPECT_EQ(record->GetDosingMode(), 0);
}

// Loads three files in turn: one that is taken over silently, one whose molar mass changes the
// record and draws a single warning, and one that does not exist.
TEST_F(EditorTest, TableFileConstantsAreTakenOver) {
    auto record = Record({7172});
    CAdsorptiveDataEditor editor(5178, *record, nullptr, false);
    CGasCompressibilityTable table;
    // Pressures come first, then temperatures, then one row of factors per pressure. The last four
    // lists hold one value per temperature.
    ASSERT_TRUE(
        table.SetData({0, 100}, {70, 80}, {{1, 1}, {1, 1}}, {300, 800}, {0, 0}, {1, 1}, {34, 35}));
    table.m_hardSphereDiameter = 0.386;
    table.m_molarMass = 28.01;
    table.m_mfcFactor = 1.0;
    table.m_thermalConductivity = 1.0;
    table.m_criticalTemperatureK = 126;
    ASSERT_EQ(table.SaveToFile(dir.File("same.FPI")), CGasCompressibilityTable::kOk);
    // Drops messages from building the editor, so that what is listed below comes from the load
    // alone.
    sink->m_asked.clear();
    EXPECT_TRUE(editor.LoadTableFile(QString::fromStdString(dir.File("same.FPI"))));
    // The table's 0.386 arrives in the record as 3.86, so the diameter is multiplied by ten on the
    // way.
    EXPECT_DOUBLE_EQ(record->GetHardSphereDiameter(), 3.86);
    // Reports the text of each unexpected message, which says more than a bare count would.
    for (const auto& asked : sink->m_asked) ADD_FAILURE() << asked.text.ToUtf8();
    // Only the molar mass differs from the first file, so the single warning can be traced to it.
    table.m_molarMass = 44.01;
    ASSERT_EQ(table.SaveToFile(dir.File("other.FPI")), CGasCompressibilityTable::kOk);
    EXPECT_TRUE(editor.LoadTableFile(QString::fromStdString(dir.File("other.FPI"))));
    EXPECT_EQ(record->GetMolecularWeight().GetValue(), 44.01);
    EXPECT_EQ(sink->m_asked.size(), 1u) << "one warning that values changed";
    EXPECT_EQ(GetWindowText(FindControl(editor.GetWnd(), CAdsorptiveDataEditor::kTableName)),
              "other.FPI");
    // The earlier warning is still in the list, so the refusal is checked as one message more than
    // before.
    const size_t before = sink->m_asked.size();
    EXPECT_FALSE(editor.LoadTableFile(QString::fromStdString(dir.File("missing.FPI"))));
    EXPECT_EQ(sink->m_asked.size(), before + 1) << "a refused file is reported";
}

// With a share of 100 percent the mixture must equal the active gas exactly. The balance gas gets
// clearly different values, 1.4 against 0.7 and 14.0 against 1.6, so any contribution from it
// would show in the exact comparisons.
TEST_F(EditorTest, ActiveGasShareOfHundredGivesTheActiveGasValues) {
    CProgram program(dir.Path());
    const std::string folder = program.AdsorptiveFolder();
    {
        // Both file records are opened for exclusive access. The inner block ends their lives
        // before the editor needs the files.
        CAdsorptiveDataSubset active(&program.Manager(), CFileSpec(S(folder + "co2.ADP")),
                                     kAccessExclusive, 320, S("none"));
        active.SetAdsorptiveName(S("CO2"));
        active.Data().mfcGasConstant = 0.7;
        active.Data().thermalConductivity = 1.6;
        // SaveToFile answers nonzero on success here, so 0 is the failure.
        ASSERT_NE(active.SaveToFile(active.GetRootFile()), 0);
        CAdsorptiveDataSubset balance(&program.Manager(), CFileSpec(S(folder + "he.ADP")),
                                      kAccessExclusive, 320, S("none"));
        balance.SetAdsorptiveName(S("He"));
        balance.Data().mfcGasConstant = 1.4;
        balance.Data().thermalConductivity = 14.0;
        ASSERT_NE(balance.SaveToFile(balance.GetRootFile()), 0);
    }
    auto record = Record({7170, 7169});
    // The mixture fields are filled before the editor is built. Construction must leave the
    // constant at 1.0, and only the change handler below computes the new one.
    record->Data().isMixture = 1;
    record->Data().activeGasPercent = 100;
    record->Data().activeGasFile = S(folder + "co2.ADP");
    record->Data().balanceGasFile = S(folder + "he.ADP");
    CAdsorptiveDataEditor editor(5178, *record, nullptr, false);
    EXPECT_EQ(record->Data().mfcGasConstant, 1.0) << "nothing is recomputed while building";
    editor.OnActiveGasFileChanged(1);
    // The active gas must have been loaded from its file; the values below are taken from it.
    ASSERT_NE(editor.ActiveGas(), nullptr);
    EXPECT_EQ(record->Data().mfcGasConstant, 0.7);
    EXPECT_EQ(record->Data().thermalConductivity, 1.6);
}

// ---- the gas-mixture dialog ----

namespace {

// Gives a component a single peak: one mass with intensity 100 in the first slot. The other slots
// keep what the entry's constructor gave them.
SMassSpecTableEntry Component(const std::string& name, double mass) {
    SMassSpecTableEntry e;
    e.name = S(name);
    e.masses[0] = mass;
    e.intensities[0] = 100;
    return e;
}

}  // namespace

// Adds a small mass spectrum table of three known gases, so that the indexes used in the combos
// are fixed.
class MixtureTest : public EditorTest {
protected:
    // The base part runs first because it saves the real program path; the path saved further down
    // is already the scratch one.
    void SetUp() override {
        EditorTest::SetUp();
        std::filesystem::create_directories(dir.File("program"));
        SetUserDataFolder(S(dir.File("user")));
        // Discards a table built earlier, otherwise GetInstance below would return it and never
        // look at the test's file.
        CMassSpecTable::ResetInstance();
        // The table lists the file's components in reverse: Ar, N2, He.
        std::string def;
        // Each component takes two lines of ten numbers: masses after the name, then intensities.
        // Helium becomes "He", 4 and nine zeros, followed by 100 and nine zeros.
        for (const auto& [name, mass] :
             std::vector<std::pair<std::string, int>>{{"He", 4}, {"N2", 28}, {"Ar", 40}}) {
            def += name + "\t" + std::to_string(mass) + "\t0\t0\t0\t0\t0\t0\t0\t0\t0\n";
            def += "100\t0\t0\t0\t0\t0\t0\t0\t0\t0\n";
        }
        dir.Write("program/MS-GAS.DEF", def);
        CStr saved = GetProgramFilePath();
        // The definition file is found next to the program file, so the path points into that
        // folder just while the table is loaded.
        SetProgramFilePath(S(dir.File("program/6573")));
        // Called for its effect: it builds the shared table now, while the path is right, and the
        // dialogs use that instance later.
        CMassSpecTable::GetInstance();
        SetProgramFilePath(saved);
    }
    // Drops the table and the user folder before the base class restores the rest, so that tests
    // of other fixtures do not see these three gases.
    void TearDown() override {
        CMassSpecTable::ResetInstance();
        SetUserDataFolder(CStr());
        EditorTest::TearDown();
    }
};

// Drives rows 0, 2 and 4 of the dialog, leaving gaps between them, to check duplicate detection,
// the sum warning and how the used rows are packed when stored.
TEST_F(MixtureTest, DuplicatesSumAndStore) {
    CMassSpecList components;
    components.Append(Component("Xe", 131));  // not in the table
    std::vector<double> percents = {10, 0, 0, 0, 0};
    // The dialog writes its result back into components and percents on OK, so both must outlive
    // it.
    CGasMixtureEditor dialog(nullptr, nullptr, components, percents);
    bool ran = false;
    // RunModal blocks, so the steps are queued beforehand and run from the dialog's own event
    // loop. The flag proves afterwards that they did run.
    QTimer::singleShot(0, [&] {
        ran = true;
        ASSERT_EQ(dialog.ExtraComponents().GetCount(), 1);
        // Entries: empty, "missing" Xe, then Ar, N2, He.
        EXPECT_EQ(dialog.Combo(0)->GetCurSel(), 1) << "the record's own component is preselected";
        EXPECT_EQ(dialog.Combo(0)->GetCount(), 5);
        // isVisibleTo asks whether the text would show if the dialog did, so the answer does not
        // depend on the window being on screen.
        EXPECT_TRUE(FindControl(dialog.GetWnd(), CGasMixtureEditor::kMissingText)
                        ->isVisibleTo(dialog.GetWnd()));
        dialog.Combo(0)->UserSelect(2);  // Ar
        // Rows 0 and 2 now both hold Ar, and the change that created the duplicate disables OK.
        dialog.Combo(2)->UserSelect(2);  // Ar again
        EXPECT_TRUE(dialog.HasDuplicate());
        EXPECT_FALSE(dialog.OkField()->IsEnabled()) << "a new duplicate refuses OK";
        // The duplicate in rows 0 and 2 remains, yet OK is enabled again. The refusal is thus a
        // warning for one change and no lasting ban.
        dialog.Combo(4)->UserSelect(3);  // N2
        EXPECT_TRUE(dialog.HasDuplicate());
        EXPECT_TRUE(dialog.OkField()->IsEnabled()) << "another change lets OK through again";
        dialog.Combo(2)->UserSelect(4);  // He: no more duplicate
        EXPECT_FALSE(dialog.HasDuplicate());
        // Imitates typing: the text is set, Commit takes it into the field, and the handler then
        // works out the sum again. The percent controls have consecutive ids starting at
        // kFirstPercent.
        auto setPercent = [&](int row, const char* text) {
            SetWindowText(FindControl(dialog.GetWnd(), CGasMixtureEditor::kFirstPercent + row),
                          text);
            dialog.Percent(row)->Commit();
            dialog.OnPercentChanged();
        };
        setPercent(0, "50");
        setPercent(2, "25");
        setPercent(4, "25");
        // 50 + 25 + 25 is 100, so the warning is hidden. With 24.9999 the sum is 99.9999, and that
        // small difference already brings it back. isHidden reads the widget's own flag, whatever
        // its parents do.
        EXPECT_TRUE(FindControl(dialog.GetWnd(), CGasMixtureEditor::kSumWarning)->isHidden());
        setPercent(4, "24.9999");
        EXPECT_FALSE(FindControl(dialog.GetWnd(), CGasMixtureEditor::kSumWarning)->isHidden());
        // OK goes through although the sum warning is showing; the values are stored as typed.
        dialog.OnOK();
    });
    EXPECT_TRUE(dialog.RunModal());
    EXPECT_TRUE(ran);
    // The used rows close up in order and the empty ones drop out. Xe, which was in the list
    // before, is replaced.
    ASSERT_EQ(components.GetCount(), 3) << "rows 1, 3 and 5";
    EXPECT_EQ(components.Find(0).name.ToUtf8(), "Ar");
    EXPECT_EQ(components.Find(1).name.ToUtf8(), "He");
    EXPECT_EQ(components.Find(2).name.ToUtf8(), "N2");
    EXPECT_EQ(percents, (std::vector<double>{50, 25, 24.9999}));
}

// Yes to the question on cancelling stores the choice, but RunModal still reports false, so a
// caller cannot tell from the result that nothing changed.
TEST_F(MixtureTest, CancelAsksAndYesStores) {
    CMassSpecList components;
    std::vector<double> percents(5, 0.0);
    CGasMixtureEditor dialog(nullptr, nullptr, components, percents);
    // The answer must be queued before the dialog runs, because OnCancel asks at once.
    sink->Script({kAnsYes});
    QTimer::singleShot(0, [&] {
        // There is no component outside the table this time, so Ar moves up to index 1, right
        // after the empty entry.
        dialog.Combo(1)->UserSelect(1);
        dialog.OnCancel();
    });
    EXPECT_FALSE(dialog.RunModal());
    ASSERT_EQ(components.GetCount(), 1);
    EXPECT_EQ(components.Find(0).name.ToUtf8(), "Ar");
}

// The mixture button runs the dialog; its OK stores the components and marks the form changed,
// and the warning of an empty mixture follows.
TEST_F(MixtureTest, MixtureButtonRunsItsDialog) {
    auto record = Record({7173, 7174, 7175});
    record->Data().dosingMode = 4;
    CGasAdsAdsorptiveDataEditor editor(5178, *record, nullptr, true);
    ASSERT_NE(editor.MixtureButton(), nullptr);
    EXPECT_TRUE(editor.MixtureButton()->IsEnabled()) << "usable in dosing mode 4";
    editor.UpdateMixtureWarning();
    // The new record has no components, which is what raises the warning in mode 4.
    EXPECT_TRUE(editor.MixtureWarningRaised());
    EXPECT_TRUE(editor.MixtureButton()->HasError());

    int runs = 0;
    // The runner is shared by all editors of this class. It is taken by reference so that it can
    // be replaced, and the original is kept as a copy.
    auto& runner = CGasAdsAdsorptiveDataEditor::MixtureRunner();
    auto saved = runner;
    // Wraps the original so that the real dialog still runs. It has to call the captured copy,
    // because calling runner would call the wrapper again without end.
    runner = [&runs, saved](CGasMixtureEditor& dialog) {
        ++runs;
        // Queued before the modal loop starts, which then executes it and closes the dialog
        // through OnOK.
        QTimer::singleShot(0, [&dialog] {
            dialog.Combo(0)->UserSelect(2);  // the table lists Ar, N2, He
            dialog.OnOK();
        });
        return saved(dialog);
    };
    // Cleared so that the modified flag seen below can come only from the button.
    editor.SetModified(false);
    editor.MixtureButton()->Click();
    // Put back right after the click, since the wrapper refers to the local counter runs.
    runner = saved;
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(record->GetMassSpecList().GetCount(), 1);
    EXPECT_EQ(record->GetMassSpecList().Find(0).name.ToUtf8(), "N2");
    // The list of values follows the component list in length: one component, one value.
    EXPECT_EQ(record->massSpecValues().size(), 1u);
    EXPECT_TRUE(editor.IsModified());
    EXPECT_FALSE(editor.MixtureButton()->HasError()) << "the warning is cleared";
    EXPECT_TRUE(editor.MixtureWarningRaised()) << "raised once, it stays raised";
    EXPECT_EQ(editor.StatusText(), UiText(3246)) << "the text stays after the first warning";
}

// A form whose template has no mixture button gets no button and no warning, also for an empty
// mixture.
TEST_F(MixtureTest, FormWithoutMixtureButtonHasNoWarning) {
    const SDlgTemplate* full = FindDialogTemplate(5178);
    ASSERT_NE(full, nullptr);
    // Works on a copy, so the registered form keeps its button for other tests.
    SDlgTemplate bare = *full;
    bare.templateId = 59178;
    std::erase_if(bare.items, [](const SDlgItem& item) {
        return item.id == CGasAdsAdsorptiveDataEditor::kMixtureButton;
    });
    RegisterDialogTemplate(bare);

    // Same options and mode as in the test with the button, so the missing control is the only
    // difference that can silence the warning.
    auto record = Record({7173, 7174, 7175});
    record->Data().dosingMode = 4;
    CGasAdsAdsorptiveDataEditor editor(59178, *record, nullptr, true);
    EXPECT_EQ(editor.MixtureButton(), nullptr);
    editor.UpdateMixtureWarning();
    EXPECT_FALSE(editor.MixtureWarningRaised());
    EXPECT_TRUE(editor.StatusText().isEmpty());
}

// ---- the saturation table grid ----

TEST_F(EditorTest, PsatGridRowsFollowTheTableRules) {
    // A default table comes with points of its own. It is cut down to five so that rows can be
    // added before the limit of ten is reached.
    CPsatVsTDC table;
    while (table.GetCount() > 5) table.RemovePoint(table.GetCount() - 1);
    PSatTableEditor editor(table, nullptr, "N2", nullptr, QString());
    CPSatVTTable* grid = editor.Grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->DataRowCount(), 5);

    // The new row continues the line through the last two, so a value v after u becomes 2v - u.
    ASSERT_TRUE(grid->AppendRow());
    // The appended row carries its own number in the grid's number column, 6 below 5.
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(grid->Grid()->GetItemText(row + 1, 0).trimmed(), QString::number(row + 1))
            << "data row " << row;
    EXPECT_NEAR(table.GetPsatAt(5), 763.818, 1e-9) << "extrapolated from the last two";
    EXPECT_NEAR(table.GetTemperatureAt(5), 77.4, 1e-9);
    // The new row takes index 1 and moves the later ones down. The former row 1 is therefore row 2
    // in the checks that follow.
    ASSERT_TRUE(grid->InsertRow(1));
    EXPECT_NEAR(table.GetPsatAt(1), 617.3525, 1e-9) << "midpoint of rows 1 and 2";
    EXPECT_NEAR(table.GetTemperatureAt(1), 75.625, 1e-9);
    EXPECT_EQ(grid->DataRowCount(), 7);

    // A pressure must lie strictly between its neighbours: 617.3525 equals the row before and is
    // refused, while 650 fits.
    EXPECT_FALSE(grid->ValidateCellText(2, 0, "617.3525")) << "not above the row before";
    EXPECT_FALSE(grid->ValidateCellText(2, 0, "720.42")) << "not below the row after";
    EXPECT_TRUE(grid->ValidateCellText(2, 0, "650"));
    EXPECT_TRUE(grid->ValidateCellText(2, 1, "1")) << "temperatures are not ordered";
    // Writes through to the table behind the grid, so the result is read from the table.
    grid->OnCellChanged(2, 0, "650");
    EXPECT_EQ(table.GetPsatAt(2), 650.0);
    grid->OnCellChanged(2, 1, "not a number");
    EXPECT_EQ(table.GetTemperatureAt(2), 0.0) << "the value type's default";

    while (table.GetCount() < 10) ASSERT_TRUE(grid->AppendRow());
    EXPECT_FALSE(grid->AppendRow()) << "ten rows at most";
    EXPECT_FALSE(grid->InsertRow(0));
    // Clearing stops at two points because the curve needs a segment, and deleting a row is
    // refused from there on.
    grid->Clear();
    EXPECT_EQ(table.GetCount(), 2u);
    EXPECT_FALSE(grid->DeleteRow(0)) << "two rows at least";
    EXPECT_EQ(grid->DataRowCount(), 2);

    CPsatVsTDC empty;
    // The table's own Clear, unlike the grid's, leaves nothing behind; the editor's constructor
    // then fills in two points.
    empty.Clear();
    PSatTableEditor second(empty, nullptr, "Ar", nullptr, QString());
    EXPECT_EQ(empty.GetCount(), 2u) << "an empty table gets two points";
    EXPECT_EQ(empty.GetPsatAt(1), 0.1 + 0.1);
}

// The headings name the units the columns are shown and typed in: 600 mmHg shows as 79.99 kPa
// (600 x 101.325 / 760 = 79.993) under a heading that says kPa.
TEST_F(EditorTest, PsatGridHeadingsNameTheirUnits) {
    // The unit choice is global and is made before the editor builds its headings; the reset at
    // the end gives later tests the defaults.
    CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 32);  // kPa
    CPsatVsTDC table;
    table.Clear();
    table.AddPoint(600.0, 75.0);
    table.AddPoint(760.0, 77.35);
    PSatTableEditor editor(table, nullptr, "N2", nullptr, QString());
    CPSatVTTable* grid = editor.Grid();
    ASSERT_NE(grid, nullptr);
    // Grid row 0 holds the headings and column 0 the row numbers, so pressure is column 1.
    // GetCellText below counts data rows and data columns only, where pressure is 0.
    const QString pressure = grid->Grid()->GetItemText(0, 1);
    const QString temperature = grid->Grid()->GetItemText(0, 2);
    EXPECT_TRUE(pressure.contains("kPa")) << pressure.toStdString();
    EXPECT_TRUE(temperature.contains(DPsatTemperature::Formatter().GetUnitsText().ToQString()))
        << temperature.toStdString();
    EXPECT_TRUE(grid->GetCellText(0, 0).startsWith("79.99"))
        << grid->GetCellText(0, 0).toStdString();
    CBaseUnits::Instance().ResetToDefaults();
}

// ---- adsorptive combos ----

TEST_F(EditorTest, KnownAdsorptivesFeedBothCombosAndFollowTheFolder) {
    CProgram program(dir.Path());
    const std::string folder = program.AdsorptiveFolder();
    SaveAdsorptive(program.Manager(), folder + "a.ADP", "Ar", 0.142);
    SaveAdsorptive(program.Manager(), folder + "b.ADP", "Ar", 0.143);
    SaveAdsorptive(program.Manager(), folder + "c.ADP", "Kr", 0.202);
    // The list is shared by the whole process and may have been filled before, so the rebuild
    // counter is compared with an earlier reading and not with a fixed number.
    CKnownAdsorptives& known = CKnownAdsorptives::Instance();
    // Fills the list for this folder first, so that the counter read next already includes that
    // work.
    known.Entries(S(folder));
    const int rebuilds = known.RebuildCount();
    // Files are counted here, so both with the name Ar appear.
    EXPECT_EQ(known.Entries(S(folder)).size(), 3u);
    EXPECT_EQ(known.RebuildCount(), rebuilds) << "an unchanged folder is not listed again";

    // The starting text "kr" matches the entry Kr without regard to case and adds no third one.
    CGasMnemonicComboBox mnemonics(300, "kr");
    EXPECT_EQ(mnemonics.Texts(), (std::set<QString>{"Ar", "Kr"})) << "one entry per mnemonic";
    // A text that is already listed is not added again, which -1 reports.
    EXPECT_EQ(mnemonics.AddText("Ar"), -1);

    SaveAdsorptive(program.Manager(), folder + "d.ADP", "Xe", 0.17);
    EXPECT_EQ(known.Entries(S(folder)).size(), 4u) << "a new file is listed at the next fill";
    EXPECT_GT(known.RebuildCount(), rebuilds);

    // Choosing a file copies its properties; reverting restores the record's own.
    auto record = Record({});
    record->SetDescription(S("mine"));
    record->Data().crossSectionalArea = 0.5;
    {
        // The inner scope ends the combo's life, so that the loss of the snapshot can be checked
        // after it.
        CLocalAdsorptiveCombo combo(301, *record, true);
        combo.FillList();
        // Entry 0 is the record's own, followed by the files a, b and c.
        ASSERT_TRUE(combo.Choose(3));  // c.ADP
        EXPECT_EQ(record->GetAdsorptiveName().ToUtf8(), "Kr");
        EXPECT_EQ(record->GetCrossSectionalArea(), 0.202);
        combo.RevertAdsorptive();
        EXPECT_EQ(record->GetDescription().ToUtf8(), "mine");
        EXPECT_EQ(record->GetCrossSectionalArea(), 0.5);
        EXPECT_FALSE(combo.Choose(0)) << "the record's own entry copies nothing";
    }
    EXPECT_FALSE(record->HasSnapshot()) << "the snapshot goes with the combo";
}

TEST_F(EditorTest, NoviceComboOpensTheChosenAdsorptiveFile) {
    CProgram program(dir.Path());
    const std::string folder = program.AdsorptiveFolder();
    SaveAdsorptive(program.Manager(), folder + "kr.ADP", "Kr", 0.202, "Krypton");
    // A form with a single combo control, whose id 130 is passed to Create below.
    RegisterDialogTemplate({9872, 0, "Novice", {{130, ECtlKind::ComboEdit, 0, "", 0, 0}}});
    CAdsorptiveDataSubset record(&program.Manager(), CFileSpec(S(dir.File("cond.ANC"))),
                                 kAccessExclusive, 320, S("none"));
    CMMIEditor view(9872, nullptr, &record, nullptr, QString());
    CNoviceAdsDataSubEditor* sub = CNoviceAdsDataSubEditor::Create(&view, record, 130);
    ASSERT_NE(sub->Combo()->GetControl(), nullptr) << "attached to its control";
    view.SetModified(false);
    EXPECT_TRUE(sub->ChooseFile(QString::fromStdString(folder + "kr.ADP")));
    EXPECT_EQ(record.GetAdsorptiveName().ToUtf8(), "Kr");
    EXPECT_EQ(record.GetDescription().ToUtf8(), "Krypton");
    EXPECT_TRUE(view.IsModified());
    // The count is taken before the failing choice; at least one message must come on top of it.
    const size_t shown = sink->m_asked.size();
    EXPECT_FALSE(sub->ChooseFile(QString::fromStdString(folder + "missing.ADP")));
    EXPECT_EQ(record.GetAdsorptiveName().ToUtf8(), "Kr") << "the record keeps its values";
    EXPECT_GT(sink->m_asked.size(), shown) << "the file error is shown";
}

// Every radio group of the form shows its choice, whatever the other groups hold, and the
// vapour-pressure fields' labels go with the fields.
TEST_F(EditorTest, EachRadioGroupShowsItsChoiceAndHiddenFieldsTakeTheirLabels) {
    using E = CAdsorptiveDataEditor;
    auto record = Record({7172, 7181, 7168, 7173, 7174, 7175});
    // The two groups hold different positions, second button and first button. If the form treated
    // them as one exclusive group, checking one would clear the other.
    record->Data().compressibilityCorrection = 1;  // entered factors
    record->Data().dosingMode = 0;                 // default dosing
    CAdsorptiveDataEditor editor(5178, *record, nullptr, false);
    // Looks the button up by its object name, "ctl" followed by the id. A missing widget counts as
    // not checked.
    auto checked = [&](unsigned id) {
        auto* b = qobject_cast<QAbstractButton*>(
            editor.GetWnd()->findChild<QWidget*>(QStringLiteral("ctl%1").arg(id)));
        return b && b->isChecked();
    };
    EXPECT_FALSE(checked(E::kCorrectionFirst));
    EXPECT_TRUE(checked(E::kCorrectionFirst + 1)) << "the correction group keeps its choice";
    EXPECT_TRUE(checked(E::kDosingFirst)) << "the dosing group keeps its choice";
    EXPECT_FALSE(editor.VaporFlag());
    for (unsigned label : {176u, 178u, 180u, 182u, 185u})
        EXPECT_FALSE(editor.IsControlShown(label)) << "label " << label << " without its field";
}
