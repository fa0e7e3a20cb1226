// The step editors: Cancel leaves a step as it was, the recording editors keep the registry of
// tables consistent, and the buttons and exclusive boxes do what their labels say.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/scripts/steps/scr_anl_steps.h"
#include "desktop/scripts/steps/scr_step_editors.h"
#include "desktop/scripts/steps/tests/steps_test_app.h"
#include "desktop/ui/button_fields.h"
#include "platform/desktop/dialog_template.h"

// The font library keeps a cache for the life of the process; it is not ours to free. One
// definition serves the whole test program.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this hook by its fixed name and ignores leaks whose stack matches the
    // pattern after "leak:". Leaks from other places are still reported.
    return "leak:libfontconfig\n";
}

namespace {

// Gives the record as it would be stored, version byte included, so two steps can be compared in
// all their stored fields at once.
std::vector<uint8_t> Bytes0(const CDataContainer& record) {
    COutStream out;
    record.Write(out);
    return out.Take();
}

// Gives null when the dialog has no such control or the control is not a button.
QAbstractButton* Button(QWidget* dialog, int id) {
    return qobject_cast<QAbstractButton*>(FindControl(dialog, id));
}

// Runs the code on the open dialog (the topmost modal window) once the dialog's loop runs.
void OnOpenDialog(std::function<void(QWidget*)> f) {
    // A zero timer fires only when an event loop runs, and here that is the loop inside Edit or
    // EditStep. Queue the callback before that call, and let it close the dialog, or the call does
    // not return.
    QTimer::singleShot(0, qApp, [f] {
        QWidget* open = nullptr;
        // A window whose OK is its own: a dialog is a child of the window it opens over.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (QWidget* ok = FindControl(w, IDOK); w->isVisible() && ok && ok->window() == w)
                open = w;
        // A failed ASSERT leaves only this lambda, not the test that queued it.
        ASSERT_NE(open, nullptr);
        f(open);
    });
}

// Gives each test a message sink that records what the editors ask, and an empty table registry.
// Both outlive the dialogs, so callbacks may capture them by reference.
class StepEditors : public ::testing::Test {
protected:
    void SetUp() override {
        StepsTestApp();
        InitAnalyzerScriptLibrary();
        // Warnings reach the scripted sink through an open application log.
        StringTable::EnsureLoaded();
        // The old path is saved before it is replaced. The logger is shut down before the path
        // moves into the temporary directory and is opened again only when path and sink are both
        // in place.
        m_OldProgram = GetProgramFilePath();
        CLogger::Instance().Shutdown();
        SetProgramFilePath(CStr::FromQString(m_Dir.filePath("6573")));
        sink = std::make_shared<CScriptedMessageSink>();
        SetMessageSink(sink);
        CLogMessage::OpenLog();
    }
    void TearDown() override {
        // The log is closed first, while the temporary directory still exists; the directory is
        // removed later, when the fixture is destroyed.
        CLogger::Instance().Shutdown();
        SetMessageSink(nullptr);
        SetProgramFilePath(m_OldProgram);
    }

    QTemporaryDir m_Dir;
    CStr m_OldProgram;

    std::shared_ptr<CScriptedMessageSink> sink;
    CScrRecTableList tables{0};
};

TEST_F(StepEditors, RecordStartNeedsAChannelAndKeepsTheReferencesExclusive) {
    CScrAnlRecordStart step;
    bool stayedOpen = false;
    // The callback runs inside Edit, so what it sees while the dialog is open goes into stayedOpen
    // and is checked after Edit returns.
    OnOpenDialog([&](QWidget* w) {
        Button(w, IDOK)->click();
        stayedOpen = w->isVisible();
        Button(w, kCtlScrPressureRef)->click();
        Button(w, kCtlScrVacuumRef)->click();
        EXPECT_FALSE(Button(w, kCtlScrPressureRef)->isChecked());
        EXPECT_TRUE(Button(w, kCtlScrVacuumRef)->isChecked());
        Button(w, IDOK)->click();
    });
    EXPECT_TRUE(step.Edit(nullptr, true, tables, true));
    EXPECT_TRUE(stayedOpen) << "OK without a channel keeps the dialog open";
    // Exactly one message: the first OK was refused with text 2065, and the second was accepted
    // with the vacuum reference, channel 12, selected.
    ASSERT_EQ(sink->m_asked.size(), 1u);
    EXPECT_EQ(sink->m_asked[0].text.ToUtf8(), CStr::CStrFromResource(2065).ToUtf8());
    EXPECT_EQ(step.m_Data.SelectedChannels(), (std::vector<uint16_t>{12}));
    // Confirming the editor also enters the step's table in the registry, without a separate
    // AddRecTables call.
    ASSERT_EQ(tables.GetCount(), 1);
    EXPECT_EQ(tables.At(0)->Channels(), (std::vector<uint16_t>{12}));
}

TEST_F(StepEditors, ATableOfTheSameNameMustRecordTheSameChannels) {
    CScrAnlStoreRecording other;
    // This is the name a new record start already carries, so the step below meets this table
    // without its name being edited.
    other.m_Data.SetName(CStr(u"Continuous"));
    other.m_Data.Select(1, true);
    other.AddRecTables(tables);
    CScrAnlRecordStart step;
    OnOpenDialog([&](QWidget* w) {
        // Channel 2 under a name registered with channel 1 is refused with text 2066. The second
        // click on channel 2 clears it again, so the next OK offers channel 1 alone and matches.
        Button(w, kCtlScrFirstChannel + 2)->click();
        Button(w, IDOK)->click();
        EXPECT_TRUE(w->isVisible());
        Button(w, kCtlScrFirstChannel + 2)->click();
        Button(w, kCtlScrFirstChannel + 1)->click();
        Button(w, IDOK)->click();
    });
    EXPECT_TRUE(step.Edit(nullptr, true, tables, true));
    ASSERT_EQ(sink->m_asked.size(), 1u);
    EXPECT_EQ(sink->m_asked[0].text.ToUtf8(), CStr::CStrFromResource(2066).ToUtf8());
    ASSERT_EQ(tables.GetCount(), 1);
    // Steps that agree on name and channels share one entry, and the use count tells how many hold
    // it.
    EXPECT_EQ(tables.At(0)->GetUseCount(), 2) << "the table is shared";
}

TEST_F(StepEditors, CancellingAnExistingRecordingLeavesStepAndRegistryAsTheyWere) {
    CScrAnlRecordStart step;
    step.m_Data.SetName(CStr(u"Rise"));
    step.m_Data.Select(0, true);
    step.AddRecTables(tables);
    OnOpenDialog([&](QWidget* w) {
        // The editor takes the step's own use out first, so the step's old channels cannot clash
        // with its new ones. As the sole user, it leaves the registry empty meanwhile.
        EXPECT_EQ(tables.GetCount(), 0) << "the step's use leaves while it is edited";
        auto* name = qobject_cast<QLineEdit*>(FindControl(w, kCtlScrTableName));
        ASSERT_NE(name, nullptr);
        name->setText("Other");
        Button(w, kCtlScrFirstChannel + 4)->click();
        Button(w, IDCANCEL)->click();
    });
    EXPECT_FALSE(step.Edit(nullptr, true, tables, false));
    EXPECT_EQ(step.m_Data.GetName().ToUtf8(), "Rise");
    EXPECT_EQ(step.m_Data.SelectedChannels(), (std::vector<uint16_t>{0}));
    // Cancel must put the removed use back. Without that, the step would still record into "Rise"
    // while the registry no longer knew the table.
    ASSERT_EQ(tables.GetCount(), 1);
    EXPECT_EQ(tables.At(0)->GetName().ToUtf8(), "Rise");
    EXPECT_EQ(tables.At(0)->GetUseCount(), 1);
}

TEST_F(StepEditors, StorePromptsFollowTheirBoxesAndTheSecondTakesTwelveCharacters) {
    CScrAnlStoreRecording step;
    OnOpenDialog([&](QWidget* w) {
        EXPECT_EQ(FindControl(w, kCtlScrFirstChannel + 11), nullptr) << "no reference channels";
        auto* prompt = qobject_cast<QLineEdit*>(FindControl(w, kCtlScrPrompt14));
        ASSERT_NE(prompt, nullptr);
        EXPECT_FALSE(prompt->isEnabled());
        // The two asked-for channels exclude each other: ticking the vacuum box clears the
        // pressure box and enables the vacuum prompt.
        Button(w, kCtlScrAskedPressure)->click();
        Button(w, kCtlScrAskedVacuum)->click();
        EXPECT_FALSE(Button(w, kCtlScrAskedPressure)->isChecked());
        EXPECT_TRUE(prompt->isEnabled());
        EXPECT_EQ(prompt->maxLength(), 12);
        // Exactly twelve characters, the field's full length, so the text must come back uncut.
        prompt->setText("Vacuum gauge");
        Button(w, IDOK)->click();
    });
    EXPECT_TRUE(step.Edit(nullptr, true, tables, true));
    EXPECT_EQ(step.m_Data.SelectedChannels(), (std::vector<uint16_t>{14}));
    EXPECT_EQ(step.GetSignalPrompt(14).ToUtf8(), "Vacuum gauge");
}

TEST_F(StepEditors, ValveButtonsCopyCloseAndLeaveAndCancelUndoesThem) {
    CScrSetValvesStep first, later;
    first.m_States[2] = CScrSetValvesStep::kOpen;
    CScrAnlWaitStep between;
    CScrAnlStep* steps[] = {&first, &between, &later};

    OnOpenDialog([&](QWidget* w) {
        Button(w, kCtlScrValvesCopy)->click();
        // Each valve has three buttons, offset 0 for closed and 1 for open. Valve index 2
        // therefore has its open button at 3 * 2 + 1 = 7 from the first.
        EXPECT_TRUE(Button(w, kCtlScrFirstValve + 3 * 2 + 1)->isChecked()) << "valve 3 open";
        Button(w, IDOK)->click();
    });
    // The step edited is at position 2 of 3. Copy goes back over the wait step at position 1 and
    // takes the states of the valve step at position 0.
    EXPECT_TRUE(later.EditStep(nullptr, true, tables, false, steps, 3, 2));
    EXPECT_EQ(later.m_States, first.m_States) << "copied past the wait step";

    OnOpenDialog([&](QWidget* w) {
        Button(w, kCtlScrValvesCopy)->click();  // nothing before the first one
        // With no earlier valve step, Copy leaves the buttons as they were, so index 2 still shows
        // open.
        EXPECT_TRUE(Button(w, kCtlScrFirstValve + 3 * 2 + 1)->isChecked());
        Button(w, kCtlScrValvesCloseAll)->click();
        // Offset 27 is the closed button of index 9, the last valve, which shows that close-all
        // reaches the end of the list.
        EXPECT_TRUE(Button(w, kCtlScrFirstValve + 3 * 9)->isChecked());
        Button(w, IDCANCEL)->click();
    });
    const auto before = first.m_States;
    EXPECT_FALSE(first.EditStep(nullptr, true, tables, false, steps, 3, 0));
    EXPECT_EQ(first.m_States, before);

    OnOpenDialog([&](QWidget* w) {
        Button(w, kCtlScrValvesLeaveAll)->click();
        Button(w, IDOK)->click();
    });
    EXPECT_TRUE(first.EditStep(nullptr, true, tables, false, steps, 3, 0));
    // Leave-all equals the state of a new step, so the stored bytes match those of a
    // default-constructed one.
    EXPECT_EQ(Bytes0(first), Bytes0(CScrSetValvesStep()));
}

TEST_F(StepEditors, ServoEditorFollowsOnOffAndReadOnlyCannotConfirm) {
    CScrAnlSetServoStep sample(CScrAnlSetServoStep::kSample);
    OnOpenDialog([&](QWidget* w) {
        EXPECT_TRUE(FindControl(w, kCtlScrServoTarget)->isEnabled());
        Button(w, kCtlScrServoOff)->click();
        // Switching the servo off disables its value fields but does not clear them, so OK stores
        // off together with the unchanged target of 760.
        EXPECT_FALSE(FindControl(w, kCtlScrServoTarget)->isEnabled());
        EXPECT_FALSE(FindControl(w, kCtlScrServoRate)->isEnabled());
        EXPECT_FALSE(FindControl(w, kCtlScrServoAtOnce)->isEnabled());
        EXPECT_FALSE(FindControl(w, 1209)->isEnabled());
        Button(w, IDOK)->click();
    });
    EXPECT_TRUE(sample.Edit(nullptr, true, tables, true));
    EXPECT_EQ(sample.m_uiOn, 0);
    EXPECT_EQ(sample.m_dTarget, 760.0) << "switching off keeps the values";

    CScrAnlWaitStep wait;
    OnOpenDialog([&](QWidget* w) {
        EXPECT_FALSE(Button(w, IDOK)->isEnabled());
        Button(w, IDCANCEL)->click();
    });
    EXPECT_FALSE(wait.Edit(nullptr, false, tables, false));
}

TEST_F(StepEditors, WaitAndRepeatFieldsFollowTheChosenKind) {
    CScrAnlWaitStep wait;
    OnOpenDialog([&](QWidget* w) {
        EXPECT_TRUE(FindControl(w, kCtlScrWaitTime1)->isEnabled()) << "kind 0: minutes";
        EXPECT_FALSE(FindControl(w, kCtlScrWaitPrompt)->isEnabled());
        // Kind 6 leaves the slope and transducer fields disabled, although its byte code carries
        // both values. They are edited under kind 8, which shares the same members.
        Button(w, kCtlScrWaitKind + 6)->click();
        EXPECT_FALSE(FindControl(w, kCtlScrWaitSlope)->isEnabled()) << "set with the last kind";
        EXPECT_FALSE(FindControl(w, kCtlScrWaitTransducer)->isEnabled());
        Button(w, kCtlScrWaitKind + 8)->click();
        EXPECT_TRUE(FindControl(w, kCtlScrWaitSlope)->isEnabled());
        EXPECT_TRUE(FindControl(w, kCtlScrWaitLimitB)->isEnabled());
        Button(w, IDCANCEL)->click();
    });
    EXPECT_FALSE(wait.Edit(nullptr, true, tables, false));
    // Choosing another kind in the dialog must not reach the step before OK, even though the
    // fields followed the choice at once.
    EXPECT_EQ(wait.m_uiKind, 0) << "Cancel puts the kind back";

    CScrAnlRepeatStart repeat;
    OnOpenDialog([&](QWidget* w) {
        EXPECT_TRUE(FindControl(w, kCtlScrRepeatCount)->isEnabled());
        EXPECT_FALSE(FindControl(w, kCtlScrRepeatPoints)->isEnabled());
        // The two repeat kinds use separate fields: choosing the stable kind disables the count
        // and enables the five fields of its condition.
        Button(w, kCtlScrRepeatStable)->click();
        EXPECT_FALSE(FindControl(w, kCtlScrRepeatCount)->isEnabled());
        for (int id : {kCtlScrRepeatPasses, kCtlScrRepeatTransducer, kCtlScrRepeatSlope,
                       kCtlScrRepeatInterval, kCtlScrRepeatPoints})
            EXPECT_TRUE(FindControl(w, id)->isEnabled()) << id;
        Button(w, IDOK)->click();
    });
    EXPECT_TRUE(repeat.Edit(nullptr, true, tables, true));
    EXPECT_EQ(repeat.m_uiKind, 1);

    repeat.m_uiPoints = 5;  // as a damaged file may hold it
    OnOpenDialog([](QWidget* w) { Button(w, IDOK)->click(); });
    EXPECT_TRUE(repeat.Edit(nullptr, true, tables, false));
    // The field does not take values below 11, so 5 is shown as 11, and pressing OK without a
    // change stores what is shown.
    EXPECT_EQ(repeat.m_uiPoints, 11) << "opened at the nearest limit";
}

TEST_F(StepEditors, ANewBalanceServoConfirmedUnchangedHoldsTheLargestDifference) {
    CScrAnlSetServoStep balance(CScrAnlSetServoStep::kBalance);
    OnOpenDialog([](QWidget* w) { Button(w, IDOK)->click(); });
    EXPECT_TRUE(balance.Edit(nullptr, true, tables, true));
    // The default target of 760 is brought to the field's upper limit of 10 on opening, and OK
    // stores that. Cancel, checked below, leaves 760 in the step.
    EXPECT_EQ(balance.m_dTarget, 10.0) << "760 lies outside the field's range";

    CScrAnlSetServoStep cancelled(CScrAnlSetServoStep::kBalance);
    OnOpenDialog([](QWidget* w) { Button(w, IDCANCEL)->click(); });
    EXPECT_FALSE(cancelled.Edit(nullptr, true, tables, true));
    EXPECT_EQ(cancelled.m_dTarget, 760.0);
}

}  // namespace
