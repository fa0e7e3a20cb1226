// The script editor: its rows, nesting and colours, and the actions that keep groups nested and
// the recording tables registered.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/scripts/steps/scr_anl_script_subedit.h"
#include "desktop/scripts/steps/scr_anl_steps.h"
#include "desktop/scripts/steps/scr_step_editors.h"
#include "desktop/scripts/steps/tests/steps_test_app.h"
#include "desktop/ui/form_dialog.h"
#include "platform/desktop/dialog_template.h"

namespace {

// Drives the script editor inside a modeless host dialog and checks the outcome in the script's
// step kinds, the list rows and the selection. Each test fills the shared script, attaches an
// editor with Open() and then calls the editor's handlers directly or sends key events to the
// list. Messages go to a scripted sink that records the questions and supplies the answers. The
// host has to exist before Open(), and the editor has to go before the host.
constexpr int kHostTemplate = 30900;

void RegisterHostTemplate() {
    using E = CScrAnlScriptSubedit;
    std::vector<SDlgItem> items = {{E::kList, ECtlKind::List, 0, "", 0, 0, 4, 4},
                                   {E::kSummary, ECtlKind::Static, 0, "", 4, 0, 4}};
    int col = 0;
    // Buttons fill rows of four from row 5: kCopy is the fifth, so col is 4 and it lands at 5 + 4
    // / 4 = 6, column 4 % 4 = 0.
    for (int id :
         {E::kInsert, E::kEdit, E::kDelete, E::kClear, E::kCopy, E::kImport, E::kUp, E::kDown})
        items.push_back({id, ECtlKind::Button, 0, "x", 5 + col / 4, col % 4}), ++col;
    items.push_back({IDCANCEL, ECtlKind::Button, 0, "Close", 8, 0});
    RegisterDialogTemplate({kHostTemplate, 0, "Script", items});
}

class ScriptEditor : public ::testing::Test {
protected:
    void SetUp() override {
        StepsTestApp();
        StringTable::EnsureLoaded();
        InitAnalyzerScriptLibrary();
        RegisterHostTemplate();
        m_OldProgram = GetProgramFilePath();
        // The logger is shut down before the program path moves into the temporary directory and
        // opened again only once the path and the sink are in place. TearDown shuts it down before
        // putting the old path back, while m_Dir still exists.
        CLogger::Instance().Shutdown();
        SetProgramFilePath(CStr::FromQString(m_Dir.filePath("6573")));
        sink = std::make_shared<CScriptedMessageSink>();
        SetMessageSink(sink);
        CLogMessage::OpenLog();
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(host->CreateModeless(nullptr));
    }
    void TearDown() override {
        // The editor was created on the host, and closing the host deletes it, so the editor goes
        // first. Nothing may use host after OnCancel.
        editor.reset();
        host->OnCancel();
        // The import source is static and outlives the editor. The import test's source captures
        // locals by reference, so it must not stay set for a later test.
        CScrAnlScriptSubedit::SetImportSource(nullptr);
        CLogger::Instance().Shutdown();
        SetMessageSink(nullptr);
        SetProgramFilePath(m_OldProgram);
    }

    void Open(bool editable = true) {
        editor.reset(static_cast<CScrAnlScriptSubedit*>(script.CreateEditor(host, editable)));
    }
    template <typename T>
    T* Add(uint16_t kind) {
        // Appends a clone of the library's prototype and registers its tables first, as the step
        // is moved into the script afterwards. The returned pointer refers to the step the script
        // now holds; it is null if T does not match the kind.
        auto step = GetScriptLibrary(0).GetPrototype(kind)->Clone();
        T* raw = dynamic_cast<T*>(step.get());
        step->AddRecTables(script.GetRecTables());
        script.InsertStep(std::move(step), script.GetStepCount());
        return raw;
    }
    void AddGroup(uint16_t kind) {
        auto step = GetScriptLibrary(0).GetPrototype(kind)->Clone();
        // The stop has to be made before the start is moved away, since step is empty after that.
        // Unlike Add, this registers no recording tables.
        auto stop = step->CreateStopStep();
        script.InsertStep(std::move(step), script.GetStepCount());
        script.InsertStep(std::move(stop), script.GetStepCount());
    }
    QListWidget* List() { return qobject_cast<QListWidget*>(FindControl(host->GetWnd(), 1506)); }
    QAbstractButton* Button(int id) {
        return qobject_cast<QAbstractButton*>(FindControl(host->GetWnd(), id));
    }
    // Reduces the script to its kinds, so one comparison checks both order and count. In the
    // numeric expectations 0 is a comment, 1 and 2 a recording's start and stop, 3 a store
    // recording, 4 and 5 a repeat's start and stop, and 10 a wait.
    std::vector<uint16_t> Kinds() {
        std::vector<uint16_t> kinds;
        for (uint16_t i = 0; i < script.GetStepCount(); ++i)
            kinds.push_back(script.GetStep(i)->GetStepKind());
        return kinds;
    }

    QTemporaryDir m_Dir;
    CStr m_OldProgram;
    std::shared_ptr<CScriptedMessageSink> sink;
    // Declared before editor, so it is destroyed after it.
    CScrAnlScript script{0};
    CMMFormDialog* host = new CMMFormDialog(nullptr, kHostTemplate);  // closing deletes it
    std::unique_ptr<CScrAnlScriptSubedit> editor;
};

TEST_F(ScriptEditor, InsertingARecordingAddsItsStopAndRegistersTheTable) {
    Open();
    editor->SetChooser([](uint16_t position, uint16_t& kind) {
        EXPECT_EQ(position, 0);
        kind = kScrRecordStart;
        return true;
    });
    // Queued before OnInsert because that call does not return until the table's dialog closes;
    // the timer fires in the dialog's own event loop.
    QTimer::singleShot(0, qApp, [] {
        // The table's dialog itself, not the host window it opens over (which holds it too).
        for (QWidget* w : QApplication::topLevelWidgets())
            if (QWidget* name = FindControl(w, kCtlScrTableName);
                w->isVisible() && name && name->window() == w) {
                // OK is refused while no channel is chosen, so a channel is checked first.
                qobject_cast<QAbstractButton*>(FindControl(w, kCtlScrFirstChannel + 1))->click();
                qobject_cast<QAbstractButton*>(FindControl(w, IDOK))->click();
            }
    });
    editor->OnInsert();
    EXPECT_EQ(Kinds(), (std::vector<uint16_t>{kScrRecordStart, kScrRecordStop}));
    ASSERT_EQ(List()->count(), 3) << "two steps and the end row";
    EXPECT_TRUE(List()->item(2)->text().isEmpty());
    const QString start = List()->item(0)->text(), stop = List()->item(1)->text();
    // The prefix "  1  " takes characters 0 to 4, so a space at index 5 would mean the row is
    // indented.
    EXPECT_TRUE(start.startsWith("  1  ") && start[5] != ' ') << start.toStdString();
    EXPECT_TRUE(stop.startsWith("  2  ") && stop[5] != ' ') << "the stop lines up with its start";
    EXPECT_EQ(List()->item(0)->foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(List()->item(1)->foreground().color(), QColor(0, 0, 255));
    ASSERT_EQ(script.GetRecTables().GetCount(), 1);
    EXPECT_TRUE(host->IsModified());
}

TEST_F(ScriptEditor, DeletingAStopTakesItsStartAndLeavesTheInnerStepsOneLevelLower) {
    Add<CScrAnlCommentStep>(kScrComment);
    AddGroup(kScrRepeatStart);
    // Index 2 lies between the repeat start at 1 and its stop, which moves to 3.
    script.InsertStep(GetScriptLibrary(0).GetPrototype(kScrWait)->Clone(), 2);
    Open();
    EXPECT_EQ(CScrStepsListCtrl::NestingLevel(script, 2), 1);
    EXPECT_TRUE(List()->item(2)->text().startsWith("  3    ")) << "one level in";
    editor->Select(3);  // the repeat stop
    editor->OnDelete();
    EXPECT_EQ(Kinds(), (std::vector<uint16_t>{kScrComment, kScrWait}));
    EXPECT_EQ(CScrStepsListCtrl::NestingLevel(script, 1), 0);
    // Deleting row 3 also removes the start at 1, so the selection becomes 3 - 1 = 2, which is now
    // the end row.
    EXPECT_EQ(editor->GetSelected(), 2) << "the row where the stop stood, less its start";
    EXPECT_EQ(List()->count(), 3);
}

TEST_F(ScriptEditor, GroupBoundariesNeverPassEachOther) {
    AddGroup(kScrRepeatStart);  // 0, 1
    AddGroup(kScrRepeatStart);  // 2, 3
    Open();
    // Step 2 has its own stop directly below and the first group's stop directly above, so both
    // moves are refused and the selection stays put between them.
    editor->Select(2);
    editor->OnMoveDown();  // past its own stop
    editor->OnMoveUp();    // past the stop above
    EXPECT_EQ(Kinds(), (std::vector<uint16_t>{4, 5, 4, 5}));
    script.InsertStep(GetScriptLibrary(0).GetPrototype(kScrWait)->Clone(), 2);
    // The wait went into the script without the editor's help, so the list has to be rebuilt
    // before a row is selected.
    editor->Refresh();
    editor->Select(1);  // the first stop moves past the wait, taking it into its group
    // The order 4, 5, 10, 4, 5 becomes 4, 10, 5, 4, 5: the stop changes places with the wait,
    // which is then at nesting level 1.
    editor->OnMoveDown();
    EXPECT_EQ(Kinds(), (std::vector<uint16_t>{4, 10, 5, 4, 5}));
    EXPECT_EQ(editor->GetSelected(), 2);
    EXPECT_EQ(CScrStepsListCtrl::NestingLevel(script, 1), 1);
}

// The list's own keys: Ctrl+Up and Ctrl+Down move the step as the buttons do (refusing what
// they refuse), the plain arrows only move the selection.
TEST_F(ScriptEditor, CtrlArrowsInTheListMoveTheSelectedStep) {
    Add<CScrAnlCommentStep>(kScrComment);  // 0
    Add<CScrAnlWaitStep>(kScrWait);        // 1
    AddGroup(kScrRepeatStart);             // 2, 3
    Open();
    // sendEvent delivers synchronously, so the effect can be checked on the next line without
    // running the event loop.
    auto press = [this](int key, Qt::KeyboardModifiers mods) {
        QKeyEvent event(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(List(), &event);
    };
    const std::vector<uint16_t> before = Kinds();
    editor->Select(0);
    press(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Kinds(), (std::vector<uint16_t>{kScrWait, kScrComment, 4, 5}));
    EXPECT_EQ(editor->GetSelected(), 1) << "the moved row stays selected";
    EXPECT_TRUE(host->IsModified());
    // Row numbers follow the position, so the wait that moved up is now numbered 1.
    EXPECT_TRUE(List()->item(0)->text().startsWith("  1  "));

    press(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Kinds(), before);
    EXPECT_EQ(editor->GetSelected(), 0);
    press(Qt::Key_Up, Qt::ControlModifier);  // nothing above the first step
    EXPECT_EQ(Kinds(), before);

    press(Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(Kinds(), before) << "a plain arrow moves only the selection";
    EXPECT_EQ(editor->GetSelected(), 1);

    editor->Select(2);  // the repeat start cannot pass its own stop
    press(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Kinds(), before);
    editor->Select(3);  // the stop is the last step: nothing below it but the end row
    press(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Kinds(), before);
}

TEST_F(ScriptEditor, CtrlArrowsMoveNothingInAReadOnlyScript) {
    Add<CScrAnlCommentStep>(kScrComment);
    Add<CScrAnlWaitStep>(kScrWait);
    Open(false);
    editor->Select(0);
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Down, Qt::ControlModifier);
    QApplication::sendEvent(List(), &event);
    EXPECT_EQ(Kinds(), (std::vector<uint16_t>{kScrComment, kScrWait}));
    EXPECT_FALSE(host->IsModified());
}

TEST_F(ScriptEditor, CopyingIsRefusedForGroupsAndPutsACopyAboveOtherwise) {
    AddGroup(kScrRecordStart);
    auto* wait = Add<CScrAnlWaitStep>(kScrWait);
    // A recognizable value that shows whether the copy takes over the step's settings.
    wait->m_Times[1] = 3.0;
    Open();
    editor->Select(0);
    EXPECT_FALSE(Button(CScrAnlScriptSubedit::kCopy)->isEnabled());
    // Calling the handler directly bypasses the disabled button, so the handler has to refuse by
    // itself.
    editor->OnCopy();
    EXPECT_EQ(script.GetStepCount(), 3);
    editor->Select(2);
    EXPECT_TRUE(Button(CScrAnlScriptSubedit::kCopy)->isEnabled());
    editor->OnCopy();
    EXPECT_EQ(Kinds(), (std::vector<uint16_t>{1, 2, 10, 10}));
    EXPECT_EQ(editor->GetSelected(), 3) << "the copied step stays selected";
    EXPECT_NE(script.GetStep(2), wait);
    // The copy takes index 2 and pushes the original to 3; comparing pointers tells the two apart.
    EXPECT_EQ(script.GetStep(3), wait);
    EXPECT_EQ(dynamic_cast<CScrAnlWaitStep*>(script.GetStep(2))->m_Times[1], 3.0);
}

TEST_F(ScriptEditor, ImportRefusesOpenGroupsAndDisagreeingTablesAndElseInsertsAll) {
    auto* rec = Add<CScrAnlStoreRecording>(kScrStoreRecording);
    // The table leaves the registry before its name and channels change and is registered again
    // afterwards, so the entry matches the new values.
    rec->ReleaseRecTables(script.GetRecTables());
    rec->m_Data.SetName(CStr(u"T"));
    rec->m_Data.Select(0, true);
    rec->AddRecTables(script.GetRecTables());
    AddGroup(kScrRepeatStart);
    int channel = 1;
    // Captures channel by reference, so assigning it later changes what the next import delivers.
    CScrAnlScriptSubedit::SetImportSource([&](uint32_t, CScrAnlScript& file) {
        auto store = std::make_unique<CScrAnlStoreRecording>();
        store->m_Data.SetName(CStr(u"T"));
        store->m_Data.Select(static_cast<uint32_t>(channel), true);
        store->AddRecTables(file.GetRecTables());
        file.InsertStep(std::move(store), 0);
        file.InsertStep(std::make_unique<CScrAnlCommentStep>(), 1);
        return true;
    });
    Open();
    // Row 2 is the repeat stop; inserting above it would put the steps inside the group.
    editor->Select(2);  // inside the repeat group
    editor->OnImport();
    ASSERT_EQ(sink->m_asked.size(), 1u);
    EXPECT_EQ(sink->m_asked[0].text.ToUtf8(), CStr::CStrFromResource(2562).ToUtf8());
    editor->Select(3);  // the end row
    editor->OnImport();
    ASSERT_EQ(sink->m_asked.size(), 2u);
    // The script records channel 0 under "T" and the imported file channel 1, so the message names
    // the table and nothing is inserted.
    EXPECT_NE(sink->m_asked[1].text.ToUtf8().find("\"T\""), std::string::npos);
    EXPECT_EQ(script.GetStepCount(), 3) << "nothing imported";
    // With the same channel both steps agree on "T" and share one registry entry, whose use count
    // becomes 2.
    channel = 0;
    editor->OnImport();
    EXPECT_EQ(Kinds(), (std::vector<uint16_t>{3, 4, 5, 3, 0}));
    EXPECT_EQ(script.GetRecTables().At(0)->GetUseCount(), 2);
    // The selection is on the first imported step, which took the end row's position 3.
    EXPECT_EQ(editor->GetSelected(), 3);
}

TEST_F(ScriptEditor, ReadOnlyOffersOnlyViewing) {
    Add<CScrAnlWaitStep>(kScrWait);
    Open(false);
    editor->Select(0);
    EXPECT_EQ(Button(CScrAnlScriptSubedit::kEdit)->text().toStdString(),
              CStr::CStrFromResource(2165).ToUtf8());
    EXPECT_TRUE(Button(CScrAnlScriptSubedit::kEdit)->isEnabled());
    for (int id :
         {CScrAnlScriptSubedit::kInsert, CScrAnlScriptSubedit::kImport,
          CScrAnlScriptSubedit::kDelete, CScrAnlScriptSubedit::kClear, CScrAnlScriptSubedit::kCopy})
        EXPECT_FALSE(Button(id)->isEnabled()) << id;
    // Deletion has to be refused in the handler too, as this call does not go through the disabled
    // button.
    editor->OnDelete();
    EXPECT_EQ(script.GetStepCount(), 1);
    EXPECT_EQ(qobject_cast<QLabel*>(FindControl(host->GetWnd(), 1507))->text(),
              script.GetStep(0)->GetSummaryText().ToQString());
    editor->Select(1);
    EXPECT_FALSE(Button(CScrAnlScriptSubedit::kEdit)->isEnabled()) << "the end row";
}

TEST_F(ScriptEditor, ClearAsksFirst) {
    Add<CScrAnlWaitStep>(kScrWait);
    Open();
    // Sets the answer for the coming question: No keeps the step, and Yes below empties the
    // script, leaving just the end row.
    sink->Script({kAnsNo});
    editor->OnClear();
    EXPECT_EQ(script.GetStepCount(), 1);
    sink->Script({kAnsYes});
    editor->OnClear();
    EXPECT_EQ(script.GetStepCount(), 0);
    EXPECT_EQ(List()->count(), 1);
}

}  // namespace
