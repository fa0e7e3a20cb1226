// The full conditions editor in a real container, its group pages in child containers, and the
// equilibration interval grid, driven through their controls.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "desktop/conditions/analysis_cond_editor.h"
#include "desktop/conditions/pressure_opt_editor.h"
#include "desktop/conditions/pressure_table_editor.h"
#include "desktop/conditions/tests/cond_test_support.h"
#include "desktop/core/app_paths.h"
#include "desktop/core/base_units.h"
#include "desktop/core/log.h"
#include "desktop/core/subset_options.h"
#include "desktop/core/units.h"
#include "desktop/ui/container.h"
#include "desktop/ui/coord_record.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/grid_ctrl.h"
#include "platform/desktop/windows.h"
#include "platform/desktop/wnd.h"

namespace {

using ctest::Pump;

// Opens the full conditions editor on cond in a real container and works it through its buttons.
// Questions go to the scripted sink, which returns the prepared answers and records what was asked
// in m_asked. That list grows through a test, so the sizes checked are running totals.
class CondEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctest::App();
        RegisterAnalysisCondTemplates();
        // Questions reach the scripted sink through the application log, opened in a scratch
        // folder for the test.
        StringTable::EnsureLoaded();
        // The old path is kept for TearDown. The logger is shut down before the path changes and
        // opened again afterwards, so that the log is opened under the scratch folder.
        oldProgram = GetProgramFilePath();
        CLogger::Instance().Shutdown();
        SetProgramFilePath(CStr::FromQString(logDir.filePath(QStringLiteral("6573"))));
        SetMessageSink(sink);
        ASSERT_TRUE(CLogMessage::OpenLog());
        // The full editor's own families: those with the analysis mode, which offer every page.
        auto options = std::make_shared<CSubsetOptions>();
        options->SetFlag(1028, true);
        RegisterSubsetOptions(CStr(u"cond-editor-mode-family"), options);
        cond.SetOptionFlags(CStr(u"cond-editor-mode-family"));
    }
    // Clears the changed marks on the container, its child pages and all their views before
    // closing, so that no question about unsaved changes comes up. Tests that close the container
    // themselves set the pointer to null, which skips this part.
    void TearDown() override {
        if (container) {
            container->SetModified(false);
            for (int i = 0; i < container->ChildCount(); ++i) {
                CContainer* page = container->GetChild(i);
                page->SetModified(false);
                for (int v = 0; v < page->ViewCount(); ++v) page->ViewAt(v)->SetModified(false);
            }
            for (int i = 0; i < container->ViewCount(); ++i)
                container->ViewAt(i)->SetModified(false);
            container->CloseFrame();
            Pump();
        }
        // The log is shut down while the scratch folder still exists; logDir, as a member, is
        // removed only after TearDown.
        CLogger::Instance().Shutdown();
        SetMessageSink(nullptr);
        SetProgramFilePath(oldProgram);
    }

    // The record wraps the fixture's cond by reference, so edits in the window show up in cond at
    // once. The factory creates the editor as the container's first view, which is why ViewAt(0)
    // can be cast to the editor's type. A test that calls this more than once must close the
    // earlier container first.
    CGasAdsAnalysisCondEditor& Open() {
        auto* record = new CCoordSubsetRecord(cond, [](CCoordSubset& doc, CContainer* c) {
            new CGasAdsAnalysisCondEditor(
                kCondEditorTemplate, c, static_cast<CGasAdsAnalysisCond&>(doc), nullptr, QString());
            return true;
        });
        container = new CContainer(record, true);
        EXPECT_TRUE(container->CreateFrame(QRect(0, 0, 640, 480)));
        return *static_cast<CGasAdsAnalysisCondEditor*>(container->ViewAt(0));
    }
    template <typename W = QAbstractButton>
    W* Control(Editor& view, unsigned id) {
        // Controls are found by object name, "ctl" followed by the control id. The result is null
        // if the form has no such control or if it is of another widget type.
        return view.GetWnd()->findChild<W*>(QString("ctl%1").arg(id));
    }
    // Looks only in the main editor's view; controls on a group page are reached through Control
    // with that page.
    QAbstractButton* Button(unsigned id) {
        QAbstractButton* b = Control(*container->ViewAt(0), id);
        EXPECT_NE(b, nullptr) << id;
        return b;
    }

    QTemporaryDir logDir;
    CStr oldProgram;
    CGasAdsAnalysisCond cond;
    CContainer* container = nullptr;
    std::shared_ptr<CScriptedMessageSink> sink = std::make_shared<CScriptedMessageSink>();
};

// The start record this program sends carries no dosing, pressure-option or backfill choice: a
// family whose options hide them (no analysis mode, no pressure-or-dosing page, no backfill page,
// as the analyzer's own family) is not offered them, while a family that has them keeps them. A
// record that carries dosing from elsewhere still runs, and reports, its pressure table.
TEST_F(CondEditorTest, AFamilyIsOfferedOnlyTheChoicesItsOptionsShow) {
    // The options registered for the family, followed by which groups of controls they should
    // bring up.
    struct Case {
        const char* name;
        std::initializer_list<int32_t> options;
        bool mode, pressureOptions, backfill;
    };
    // The analyzer's family: the feature options the program registers for it.
    const Case cases[] = {
        {"the analyzer's family",
         {1029, 1030, 1031, 1032, 1037, 1041, 1045, 3072},
         false,
         false,
         false},
        {"a family with the analysis mode", {1028}, true, true, true},
        {"backfill page only", {1027}, false, false, true},
        {"pressure-or-dosing page only", {7177}, false, true, false},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = std::make_shared<CSubsetOptions>();
        for (int32_t id : c.options) table->SetFlag(id, true);
        // A new family name for each case keeps the options registered for one case from reaching
        // the next.
        const CStr family = CStr::FromUtf8("cond-editor-offers-" + std::to_string(++serial));
        RegisterSubsetOptions(family, table);
        cond.SetOptionFlags(family);
        // Dosing is stored in every case, including the families that do not offer it, to check
        // that those still run the pressure table.
        cond.AnalysisMode = CGasAdsAnalysisCond::kDosing;
        Open();
        // isVisible is true only if all parent windows are shown as well, so the frame has to be
        // on screen before the controls are checked.
        container->Wnd()->Outer()->show();
        Pump();
        auto shown = [this](unsigned id) {
            QWidget* w = Control<QWidget>(*container->ViewAt(0), id);
            return w && w->isVisible();
        };
        EXPECT_EQ(shown(kCtlModeTargets), c.mode);
        EXPECT_EQ(shown(kCtlModeDosing), c.mode);
        EXPECT_EQ(shown(kCtlDosingButton), c.mode);
        EXPECT_EQ(shown(kCtlPressureOptButton), c.pressureOptions);
        EXPECT_EQ(shown(kCtlBackfillButton), c.backfill);
        for (unsigned id :
             {kCtlTableButton, kCtlPrepButton, kCtlFreeSpaceButton, kCtlPoTButton, kCtlEquilButton})
            EXPECT_TRUE(shown(id)) << id;
        // The stored dosing mode: the family with the mode shows it and keeps the table closed;
        // the others run the table, and their report lists it.
        EXPECT_EQ(Button(kCtlTableButton)->isEnabled(), !c.mode);
        EXPECT_EQ(cond.RunsTargetPressures(), !c.mode);
        const auto sections = cond.ReportSections(true);
        // The table's section must be absent when dosing really applies and listed exactly once
        // otherwise; a count catches a repeated section too.
        EXPECT_EQ(std::count(sections.begin(), sections.end(),
                             CGasAdsAnalysisCond::kSectionPressureTable),
                  c.mode ? 0 : 1);
        if (!c.mode) {
            Button(kCtlTableButton)->click();
            Pump();
            EXPECT_NE(static_cast<CGasAdsAnalysisCondEditor*>(container->ViewAt(0))
                          ->FindPage(kPressTableTemplate),
                      nullptr)
                << "the pressure table opens";
        }
        // Each pass opens its own container, so it is closed here with the marks cleared. Setting
        // the pointer to null lets the next Open start fresh and keeps TearDown from using a
        // closed container.
        container->SetModified(false);
        container->ViewAt(0)->SetModified(false);
        container->CloseFrame();
        Pump();
        container = nullptr;
    }
}

TEST_F(CondEditorTest, OpeningTheEditorChangesNoStoredValue) {
    // Three values the editor could be tempted to correct: a mode other than 0 and 1, and a Po
    // option of 5 together with absolute pressure, where the switch itself would store 0.
    cond.AnalysisMode = 7;  // as a damaged file may hold it
    cond.AbsolutePressure = 1;
    cond.PoAndT.poOption = 5;
    COutStream before, adsorptiveBefore;
    cond.Write(before);
    // The adsorptive part is written to a stream of its own, so a change there is caught
    // separately from the conditions.
    cond.AdsorptivePart(320).Write(adsorptiveBefore);
    Open();
    COutStream after, adsorptiveAfter;
    cond.Write(after);
    cond.AdsorptivePart(320).Write(adsorptiveAfter);
    EXPECT_EQ(after.Bytes(), before.Bytes());
    EXPECT_EQ(adsorptiveAfter.Bytes(), adsorptiveBefore.Bytes());
}

// Walks one record through the mode switch: first with no page open, then with a changed page and
// each of the three answers. The steps build on each other, since each answer leaves the mode and
// the page as the next step needs them.
TEST_F(CondEditorTest, ModeSwitchAsksOnlyWhenAnOpenPageHoldsChanges) {
    CGasAdsAnalysisCondEditor& ed = Open();
    Button(kCtlModeDosing)->click();
    EXPECT_EQ(cond.AnalysisMode, 1) << "no page open: the mode changes silently";
    EXPECT_TRUE(sink->m_asked.empty());
    EXPECT_FALSE(Button(kCtlPressureOptButton)->isEnabled()) << "a target-pressure page";
    Button(kCtlModeTargets)->click();
    EXPECT_EQ(cond.AnalysisMode, 0);
    EXPECT_TRUE(Button(kCtlPressureOptButton)->isEnabled());

    // Open the pressure-options page in its child container and change a value there.
    Button(kCtlPressureOptButton)->click();
    ASSERT_EQ(container->ChildCount(), 1);
    Editor* page = ed.FindPage(kPressureOptTemplate);
    ASSERT_NE(page, nullptr);
    // Clicking the switch changes the record at once and marks the child container, and that mark
    // is what makes the mode switch ask.
    Control(*page, kCtlFirstDoseSwitch)->click();
    ASSERT_EQ(cond.PressureOptions.FirstLowDoseSwitch, 1);
    ASSERT_TRUE(container->GetChild(0)->IsModified());

    // Cancel: the mode goes back and the page stays.
    sink->Script({kAnsCancel});
    Button(kCtlModeDosing)->click();
    ASSERT_EQ(sink->m_asked.size(), 1u);
    EXPECT_EQ(sink->m_asked[0].kind, kMsgYesNoCancel);
    EXPECT_EQ(cond.AnalysisMode, 0);
    EXPECT_TRUE(Button(kCtlModeTargets)->isChecked());
    EXPECT_FALSE(Button(kCtlModeDosing)->isChecked());
    // Pages are counted after the event loop has run, so that a close which was merely queued
    // would show here.
    Pump();
    EXPECT_EQ(container->ChildCount(), 1);

    // No: the page's changes are undone and the page closes.
    sink->Script({kAnsNo});
    Button(kCtlModeDosing)->click();
    Pump();
    // Two questions in total: the cancelled one and this one.
    EXPECT_EQ(sink->m_asked.size(), 2u);
    EXPECT_EQ(cond.AnalysisMode, 1);
    EXPECT_EQ(cond.PressureOptions.FirstLowDoseSwitch, 0) << "reverted";
    EXPECT_EQ(container->ChildCount(), 0);

    // Yes: the changes stay in the record.
    Button(kCtlModeTargets)->click();
    Button(kCtlPressureOptButton)->click();
    page = ed.FindPage(kPressureOptTemplate);
    ASSERT_NE(page, nullptr);
    Control(*page, kCtlFirstDoseSwitch)->click();
    sink->Script({kAnsYes});
    Button(kCtlModeDosing)->click();
    Pump();
    EXPECT_EQ(cond.AnalysisMode, 1);
    EXPECT_EQ(cond.PressureOptions.FirstLowDoseSwitch, 1) << "kept";
    EXPECT_EQ(container->ChildCount(), 0);
}

TEST_F(CondEditorTest, DosingModeClosesThePressureTablePageAndNoUndoesItsEdits) {
    cond.PressureTable.RemoveAll();
    // The segment runs from 0.05 to 0.30 in steps of 0.05; its end value, 0.30, is what the revert
    // must bring back.
    cond.PressureTable.AppendSegment(0.05, 0.30, 0.05);
    CGasAdsAnalysisCondEditor& ed = Open();
    Button(kCtlTableButton)->click();
    auto* table = dynamic_cast<CGasAdsPressTableEditor*>(ed.FindPage(kPressTableTemplate));
    ASSERT_NE(table, nullptr);
    // Calls the grid's change handler directly instead of typing, which stores 0.9 as the end of
    // row 0 in the record.
    table->Grid()->OnCellChanged(0, CPTable::kEnd, "0.9");
    ASSERT_DOUBLE_EQ(cond.PressureTable.GetAt(0).ValueAt(kColRelativePressure), 0.9);
    // The page's container is marked as changed here, so the mode switch has an open page with
    // changes to ask about.
    container->GetChild(0)->SetModified(true);

    sink->Script({kAnsNo});
    Button(kCtlModeDosing)->click();
    Pump();
    ASSERT_EQ(sink->m_asked.size(), 1u) << "the open table holds changes: asked";
    EXPECT_EQ(cond.AnalysisMode, 1);
    EXPECT_EQ(container->ChildCount(), 0);
    EXPECT_DOUBLE_EQ(cond.PressureTable.GetAt(0).ValueAt(kColRelativePressure), 0.30) << "reverted";
    EXPECT_FALSE(Button(kCtlTableButton)->isEnabled()) << "a target-pressure page";
}

TEST_F(CondEditorTest, DoseSwitchesOnThePageExcludeEachOther) {
    CGasAdsAnalysisCondEditor& ed = Open();
    Button(kCtlPressureOptButton)->click();
    Editor* page = ed.FindPage(kPressureOptTemplate);
    ASSERT_NE(page, nullptr);
    // Both switches are clicked in turn: the second goes on and must take the first one off, in
    // the record as well as on the button.
    Control(*page, kCtlFirstDoseSwitch)->click();
    Control(*page, kCtlSecondDoseSwitch)->click();
    EXPECT_EQ(cond.PressureOptions.SecondLowDoseSwitch, 1);
    EXPECT_EQ(cond.PressureOptions.FirstLowDoseSwitch, 0);
    EXPECT_FALSE(Control(*page, kCtlFirstDoseSwitch)->isChecked());
    // A second click on the button shows the open page instead of opening another.
    Button(kCtlPressureOptButton)->click();
    EXPECT_EQ(container->ChildCount(), 1);
}

TEST_F(CondEditorTest, AbsoluteSwitchSetsPoEnteredAndRescalesTheEquilibrationGrid) {
    cond.PoAndT.poOption = 5;
    // An entry lists the interval first and the pressure second, while the grid shows the pressure
    // in column 0 and the interval in column 1.
    cond.Equilibration.Count = 2;
    cond.Equilibration.Entries[0] = {10, 0.2};
    cond.Equilibration.Entries[1] = {20, 0.6};
    CGasAdsAnalysisCondEditor& ed = Open();
    Button(kCtlEquilButton)->click();
    auto* equil = dynamic_cast<CGasAdsAnalysisEquilEditor*>(ed.FindPage(kEquilTemplate));
    ASSERT_NE(equil, nullptr);
    ASSERT_NE(equil->Grid(), nullptr);
    EXPECT_EQ(equil->Grid()->DataRowCount(), 2);
    EXPECT_EQ(equil->Grid()->GetCellText(0, 0), "0.2000");

    // The change must reach a page that is already open. The stored 0.2 stays as it is and is
    // shown as 0.2 × 1000 = 200.00; typing 300 stores 300 / 1000 = 0.3.
    Button(kCtlAbsoluteSwitch)->click();
    EXPECT_EQ(cond.AbsolutePressure, 1);
    EXPECT_EQ(cond.PoAndT.poOption, 0) << "absolute targets take Po as entered";
    EXPECT_TRUE(equil->Grid()->GetCellText(0, 0).startsWith("200.00"))
        << "shown times 1000: " << equil->Grid()->GetCellText(0, 0).toStdString();
    EXPECT_FALSE(Control<QWidget>(*equil, kCtlEquilTime)->isVisibleTo(equil->GetWnd()));
    equil->Grid()->OnCellChanged(1, 0, "300");
    EXPECT_DOUBLE_EQ(cond.Equilibration.Entries[1].pressure, 0.3) << "stored divided by 1000";

    // A value other than 0 is put in by hand, since turning the switch on had set 0 and a second
    // reset would otherwise go unnoticed.
    cond.PoAndT.poOption = 4;
    Button(kCtlAbsoluteSwitch)->click();
    EXPECT_EQ(cond.AbsolutePressure, 0);
    EXPECT_EQ(cond.PoAndT.poOption, 4) << "turning it off leaves Po alone";
}

TEST_F(CondEditorTest, EquilibrationPressuresRiseThenFallWithoutRepeats) {
    cond.Equilibration.Count = 4;
    cond.Equilibration.Entries[0] = {5, 0.1};
    cond.Equilibration.Entries[1] = {5, 0.5};
    cond.Equilibration.Entries[2] = {5, 0.3};
    cond.Equilibration.Entries[3] = {5, 0.2};
    CGasAdsAnalysisCondEditor& ed = Open();
    Button(kCtlEquilButton)->click();
    auto* equil = dynamic_cast<CGasAdsAnalysisEquilEditor*>(ed.FindPage(kEquilTemplate));
    ASSERT_NE(equil, nullptr);
    CEquilIntTableEditor* grid = equil->Grid();
    struct Case {
        int row;
        const char* text;
        bool accepted;
        const char* why;
    };
    // Read each case as one changed cell in 0.1, 0.5, 0.3, 0.2. With 0.7 in row 2 the column is
    // 0.1, 0.5, 0.7, 0.2, one rise and one fall, so it passes. With 0.05 in row 1 it is 0.1, 0.05,
    // 0.3, 0.2, which falls and then rises, so it fails.
    const Case cases[] = {
        {3, "0.4", false, "rises again after the fall"},
        {3, "0.25", true, "keeps falling"},
        {1, "0.1", false, "equal to its neighbour"},
        {2, "0.5", false, "equal to its neighbour"},
        {0, "0.05", true, "still rising to the top"},
        {2, "0.7", true, "the top moves on, then the fall"},
        {1, "0.05", false, "a fall, then a rise"},
        {1, "8", true, "the cell's own range check answers for text out of range"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid->ValidateCellText(c.row, 0, c.text), c.accepted)
            << "row " << c.row << " " << c.text << ": " << c.why;
    EXPECT_TRUE(grid->ValidateCellText(1, 1, "9999")) << "intervals are not ordered";

    grid->OnCellChanged(3, 1, "not a number");
    EXPECT_EQ(cond.Equilibration.Entries[3].interval, 5) << "the interval's default";
    grid->OnCellChanged(3, 1, "42");
    EXPECT_EQ(cond.Equilibration.Entries[3].interval, 42);

    // The row buttons: ten rows at most, one at least.
    while (cond.Equilibration.Count < CGasAdsAnalysisEquil::kMaxEntries)
        ASSERT_TRUE(grid->AppendRow());
    EXPECT_FALSE(grid->AppendRow());
    EXPECT_EQ(grid->DataRowCount(), 10);
    // Clearing does not empty the table: it leaves a single row with the default interval of 5,
    // and that row cannot be deleted either.
    grid->Clear();
    EXPECT_EQ(cond.Equilibration.Count, 1);
    EXPECT_EQ(cond.Equilibration.Entries[0].interval, 5);
    EXPECT_FALSE(grid->DeleteRow(0)) << "one row stays";
}

TEST_F(CondEditorTest, TheScanChoiceStoresTheValueTheAnalyzerReadsAsScan) {
    // The page stands alone, without a container, and edits cond.Equilibration directly. This form
    // offers the choice between equilibrating and scanning, and the choice decides which of the
    // two time fields can be used.
    CGasAdsAnalysisEquilEditor page(kEquilMethodTemplate, nullptr, cond.Equilibration, nullptr,
                                    QString(), false);
    QAbstractButton* scan = Control(page, kCtlMethodScan);
    ASSERT_NE(scan, nullptr);
    QWidget* interval = Control<QWidget>(page, kCtlEquilInterval);
    QWidget* time = Control<QWidget>(page, kCtlEquilTime);
    EXPECT_TRUE(interval->isEnabled());
    EXPECT_FALSE(time->isEnabled()) << "the scan time follows the scan choice";
    scan->click();
    EXPECT_EQ(cond.Equilibration.AnalysisMethod, 1);
    // The stored method and the mode derived for the controller are checked separately, because
    // the second is what goes to the analyzer.
    EXPECT_EQ(cond.Equilibration.ControllerAnalysisMode(), 1u);
    EXPECT_FALSE(interval->isEnabled());
    EXPECT_TRUE(time->isEnabled());
    Control(page, kCtlMethodEquilibrate)->click();
    EXPECT_EQ(cond.Equilibration.AnalysisMethod, 0);
}

// The analyzer takes the scan time in whole minutes for the whole analysis (10 is ten minutes,
// not ten seconds): the form names the unit the number goes out in, and the interval its
// seconds.
TEST_F(CondEditorTest, TheScanTimeIsShownInTheMinutesTheAnalyzerTakes) {
    cond.Equilibration.AnalysisMethod = 1;
    cond.Equilibration.ScanTime = 10;
    CGasAdsAnalysisEquilEditor page(kEquilMethodTemplate, nullptr, cond.Equilibration, nullptr,
                                    QString(), false);
    auto text = [this, &page](unsigned id) {
        QWidget* w = Control<QWidget>(page, id);
        return w ? GetWindowText(w) : QStringLiteral("<none>");
    };
    EXPECT_EQ(text(kCtlEquilTimeUnit), QStringLiteral("min"));
    EXPECT_FALSE(text(kCtlEquilTimeLabel).contains(QStringLiteral("(s)")))
        << text(kCtlEquilTimeLabel).toStdString();
    EXPECT_EQ(text(kCtlEquilIntervalUnit), QStringLiteral("s"));
    std::vector<uint8_t> record(NStartAnalysis::kRecordSize, 0);
    ASSERT_TRUE(NStartAnalysis::FillFromConditions(cond, record));
    // The time goes out low byte first: ten gives 10, 0. Had it been converted to seconds, 600
    // would give 88, 2, since 600 = 2 × 256 + 88.
    EXPECT_EQ(record[NStartAnalysis::kScanTimeOffset], 10) << "ten minutes go out as 10";
    EXPECT_EQ(record[NStartAnalysis::kScanTimeOffset + 1], 0);
    // The scan page shows no relative-pressure text beside the minutes, whatever the unit.
    CBaseUnits::Instance().SetUnit(GasRelativePressure_T::Instance(), 39);
    EXPECT_EQ(text(kCtlEquilTimeUnit), QStringLiteral("min"));
    // The units object is shared by the whole process, so the changed unit would carry over into
    // later tests.
    CBaseUnits::Instance().ResetToDefaults();
}

TEST_F(CondEditorTest, BackfillSwitchAsksBeforeItGoesOffAndTheGasFollowsTheEndSwitch) {
    // The family whose backfill is the terminal adsorptive.
    auto options = std::make_shared<CSubsetOptions>();
    options->SetFlag(1028, true);
    // This option goes on top of the analysis mode; with it, the backfill button opens the table
    // form looked up below, which has the terminal adsorptive's field.
    options->SetFlag(1047, true);
    RegisterSubsetOptions(CStr(u"cond-editor-terminal-adsorptive"), options);
    cond.SetOptionFlags(CStr(u"cond-editor-terminal-adsorptive"));
    CGasAdsAnalysisCondEditor& ed = Open();
    Button(kCtlBackfillButton)->click();
    Editor* page = ed.FindPage(kBackfillTableTemplate);
    ASSERT_NE(page, nullptr);
    QAbstractButton* prep = Control(*page, kCtlBackfillSwitch);
    QAbstractButton* terminal = Control(*page, kCtlTerminalBackfill);
    QWidget* gas = Control<QWidget>(*page, kCtlTerminalAdsorptive);
    ASSERT_TRUE(prep && terminal && gas);
    EXPECT_TRUE(gas->isEnabled());

    sink->Script({kAnsNo});
    // The click has already toggled the button when the question comes, so a No has to put the
    // button back as well as keep the stored switch.
    prep->click();
    EXPECT_EQ(cond.Backfill.BackfillSwitch, 1) << "No keeps the backfill";
    EXPECT_TRUE(prep->isChecked());
    sink->Script({kAnsYes});
    prep->click();
    EXPECT_EQ(cond.Backfill.BackfillSwitch, 0);
    EXPECT_FALSE(prep->isChecked());
    // Two questions, one for each attempt to turn the backfill off; the count must not move when
    // it is turned on again.
    EXPECT_EQ(sink->m_asked.size(), 2u);
    prep->click();
    EXPECT_EQ(sink->m_asked.size(), 2u) << "turning it on asks nothing";

    // The gas field follows the terminal switch and not the backfill switch tested above. No
    // answer is scripted, as this switch is changed without a question.
    terminal->click();
    EXPECT_EQ(cond.Backfill.TerminalBackfill, 0);
    EXPECT_FALSE(gas->isEnabled());
    terminal->click();
    EXPECT_TRUE(gas->isEnabled());
}

TEST_F(CondEditorTest, PoChoiceStoresItsPairAndOpeningStoresNothing) {
    cond.AbsolutePressure = 1;
    cond.PoAndT.poOption = 5;  // inconsistent with the switch, as an older file may be
    COutStream before;
    cond.Write(before);
    CGasAdsAnalysisCondEditor& ed = Open();
    Button(kCtlPoTButton)->click();
    auto* page = dynamic_cast<CCombinedPoAndTEditor*>(ed.FindPage(kCombinedPoTTemplate));
    ASSERT_NE(page, nullptr);
    COutStream after;
    cond.Write(after);
    EXPECT_EQ(after.Bytes(), before.Bytes()) << "opening the page stores nothing";
    // The page shows the choice that absolute pressure implies, with the other choices disabled,
    // while the stored option remains the inconsistent one.
    EXPECT_EQ(page->GetIndex(), 5);
    EXPECT_FALSE(Control(*page, kCtlPoChoiceFirst)->isEnabled()) << "absolute: Po is entered";

    Button(kCtlAbsoluteSwitch)->click();  // off
    EXPECT_EQ(cond.PoAndT.poOption, 5) << "turning the switch off leaves Po alone";
    // The page recomputes its index when the switch goes off, although the stored option is still
    // 5.
    EXPECT_EQ(page->GetIndex(), 8);
    ASSERT_TRUE(Control(*page, kCtlPoChoiceFirst + 4)->isEnabled());

    struct Case {
        unsigned button;
        uint16_t po, temperature;
        bool interval, bath;
    };
    // Each row is the button's offset, the Po and temperature options it stores, and which fields
    // appear. In these cases the bath temperature shows exactly when the temperature option is 0,
    // and the Po interval only with Po option 1.
    const Case cases[] = {{4, 1, 0, true, true},
                          {0, 2, 1, false, false},
                          {2, 0, 1, false, false},
                          {3, 7, 0, false, true}};
    for (const Case& c : cases) {
        Control(*page, kCtlPoChoiceFirst + c.button)->click();
        EXPECT_EQ(cond.PoAndT.poOption, c.po) << c.button;
        EXPECT_EQ(cond.PoAndT.temperatureOption, c.temperature) << c.button;
        EXPECT_EQ(Control<QWidget>(*page, kCtlPoInterval)->isVisibleTo(page->GetWnd()), c.interval);
        EXPECT_EQ(Control<QWidget>(*page, kCtlBathTemperature)->isVisibleTo(page->GetWnd()),
                  c.bath);
    }

    // The last case left Po option 7 stored. A click on the switch, unlike opening the page, does
    // store: Po becomes 0 and the page returns to the index it had at the start.
    Button(kCtlAbsoluteSwitch)->click();  // on again, by the user
    EXPECT_EQ(cond.PoAndT.poOption, 0);
    EXPECT_EQ(cond.PoAndT.temperatureOption, 0);
    EXPECT_EQ(page->GetIndex(), 5);
}

TEST_F(CondEditorTest, TheNoviceChooserLocksWithTheSamplesRunningAndDoneStates) {
    // A sample form of its own with the chooser's combo on the control it is given.
    constexpr unsigned kSampleForm = 9701, kChooser = 10005;
    // Registers a minimal form with a single combo, so the chooser can be tested without the real
    // sample form. The combo's id is the one passed to the chooser.
    RegisterDialogTemplate({kSampleForm, 0, "Sample", {{kChooser, ECtlKind::Combo, 0, "", 0, 0}}});
    cond.Description = CStr(u"Chosen before");
    COutStream before;
    cond.Write(before);
    CMMIEditor sample(kSampleForm, nullptr, &cond, nullptr, QString());
    // The chooser is attached before FinishConstruction, and its combo is looked at only after
    // that call.
    CAnlCondNoviceSubEditor* chooser = CreateAnlCondNoviceSubEditor(cond, &sample, kChooser);
    sample.FinishConstruction();
    ASSERT_NE(chooser->Combo(), nullptr);
    QWidget* combo = Control<QWidget>(sample, kChooser);
    ASSERT_NE(combo, nullptr);
    // Compares the bytes again after building the chooser: filling a combo must not overwrite the
    // stored conditions, here recognizable by their description.
    COutStream after;
    cond.Write(after);
    EXPECT_EQ(after.Bytes(), before.Bytes());
    struct Case {
        unsigned short state;
        bool enabled;
    };
    // States 1 and 2 lock the combo, 4 and 8 leave it usable. Running 4 after 2 also shows that a
    // locked combo is released again.
    for (const Case& c : {Case{1, false}, Case{2, false}, Case{4, true}, Case{8, true}}) {
        sample.LockFields(c.state, false);
        EXPECT_EQ(combo->isEnabled(), c.enabled) << "state " << c.state;
    }
}

TEST_F(CondEditorTest, Screenshot) {
    CMdiMainWindow main;
    main.resize(900, 700);
    main.show();
    CGasAdsAnalysisCondEditor& ed = Open();
    container->Wnd()->Outer()->resize(420, 460);
    Button(kCtlEquilButton)->click();
    ASSERT_NE(ed.FindPage(kEquilTemplate), nullptr);
    CContainer* page = container->GetChild(0);
    // The page's frame is sized and moved to start at x = 440, to the right of the editor's 420
    // pixels, so that neither covers the other in the picture.
    page->Wnd()->Outer()->resize(360, 380);
    page->Wnd()->Outer()->move(440, 40);
    Pump();
    QImage shot = main.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString folder = QCoreApplication::applicationDirPath() + "/../screenshots";
    // QImage::save does not create folders, so the target folder is made first.
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/analysis_conditions_editor.png"));
}

}  // namespace

namespace {

// The open pressure-options page follows the conditions' absolute-pressure switch.
TEST_F(CondEditorTest, TheAbsoluteSwitchHidesTheOpenPagesDelay) {
    CGasAdsAnalysisCondEditor& ed = Open();
    Button(kCtlPressureOptButton)->click();
    Editor* page = ed.FindPage(kPressureOptTemplate);
    ASSERT_NE(page, nullptr);
    QWidget* delay = Control<QWidget>(*page, kCtlDelay);
    ASSERT_NE(delay, nullptr);
    // isVisibleTo asks whether the control would show if the page's window did, so the frame
    // itself need not be on screen.
    EXPECT_TRUE(delay->isVisibleTo(page->GetWnd()));
    Button(kCtlAbsoluteSwitch)->click();
    EXPECT_FALSE(delay->isVisibleTo(page->GetWnd()));
    // The second click checks that the delay comes back, and does so without the page being opened
    // again.
    Button(kCtlAbsoluteSwitch)->click();
    EXPECT_TRUE(delay->isVisibleTo(page->GetWnd()));
}

}  // namespace

namespace {

// An interval typed into the equilibration table whose cell editor is still open is kept
// however the page is left without a click elsewhere: saved (as File > Save saves it), asked
// about and kept (as File > Close, Close All and Exit ask), and the page's window closed. The
// conditions take the value and are marked changed.
TEST_F(CondEditorTest, AnIntervalStillBeingTypedIsKeptHoweverThePageIsLeft) {
    // The three ways of leaving run in one loop, each with a fresh container and the interval set
    // back to 5, so a 42 left over from the previous pass cannot make the next one succeed.
    enum ELeave { kSave, kQueryClose, kWindowClosed };
    CMdiMainWindow main;
    main.resize(900, 700);
    main.show();
    for (ELeave leave : {kSave, kQueryClose, kWindowClosed}) {
        SCOPED_TRACE(leave);
        cond.Equilibration.Count = 1;
        cond.Equilibration.Entries[0] = {5, 1.0};
        CGasAdsAnalysisCondEditor& ed = Open();
        Button(kCtlEquilButton)->click();
        auto* equil = dynamic_cast<CGasAdsAnalysisEquilEditor*>(ed.FindPage(kEquilTemplate));
        ASSERT_NE(equil, nullptr);
        CContainer* page = container->GetChild(0);
        ASSERT_NE(page, nullptr);
        Pump();
        CGridCtrl* grid = equil->Grid()->Grid();
        // The grid control counts its header row and first column, so data row 0 and data column
        // 1, the interval of the first entry, is cell 1, 2 here.
        grid->EditCell(1, 2);
        Pump();
        auto* edit = qobject_cast<QLineEdit*>(grid->OpenEditor());
        ASSERT_NE(edit, nullptr) << "the interval's cell opens for editing";
        // Selecting the old text makes the typed digits replace it; otherwise they would be added
        // to the 5 already there.
        edit->selectAll();
        QTest::keyClicks(edit, "42");
        // Makes sure the value is still only in the cell's editor. If typing alone had stored it,
        // the checks after leaving would prove nothing.
        ASSERT_EQ(cond.Equilibration.Entries[0].interval, 5) << "not taken while typed";
        // The answer is scripted for every way of leaving, but a question is required only where
        // the close is queried.
        sink->Script({kAnsYes});
        if (leave == kSave) {
            EXPECT_EQ(page->Save(true), 1);
        } else if (leave == kQueryClose) {
            EXPECT_EQ(page->QueryClose(), 1);
            EXPECT_EQ(sink->m_asked.size(), 1u) << "closing asks about the typed interval";
        } else {
            page->Wnd()->Outer()->close();
        }
        Pump();
        EXPECT_EQ(cond.Equilibration.Entries[0].interval, 42);
        // The change was made on the page, yet the mark is expected on the conditions' own
        // container, which is what File > Save goes by.
        EXPECT_TRUE(container->IsModified()) << "the conditions hold a change";
        // The list of questions is emptied so that the next pass can expect exactly one.
        sink->m_asked.clear();
        // Clears every changed mark so that the frame closes without a question. The page may
        // already be gone at this point, in which case the loop over child containers has nothing
        // to do.
        container->SetModified(false);
        for (int v = 0; v < container->ViewCount(); ++v) container->ViewAt(v)->SetModified(false);
        for (int i = 0; i < container->ChildCount(); ++i) {
            container->GetChild(i)->SetModified(false);
            for (int v = 0; v < container->GetChild(i)->ViewCount(); ++v)
                container->GetChild(i)->ViewAt(v)->SetModified(false);
        }
        container->CloseFrame();
        container = nullptr;
        Pump();
    }
}

}  // namespace
