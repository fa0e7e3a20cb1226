// The forms of a service-test file, driven through their controls inside a container as the
// program opens them: edits saved and read back, Cancel and closing without saving, the locks of
// a sample that has run, refused entries, import and save-as, and the opening command.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <deque>
#include <filesystem>

#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/sample/editors/sample_info_editors.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/tests/message_capture.h"
#include "desktop/scripts/sample/scr_sample.h"
#include "desktop/scripts/sample/scr_sample_editors.h"
#include "desktop/scripts/service_commands.h"
#include "desktop/scripts/steps/scr_anl_script_subedit.h"
#include "desktop/ui/container.h"
#include "desktop/ui/coord_record.h"
#include "desktop/ui/ui_env.h"
#include "scr_test_support.h"

using namespace rtest;

// Fontconfig keeps its caches until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer asks for this text when it reports, and drops a leak whose stack matches the
    // pattern after "leak:". Other leaks still fail the run.
    return "leak:libfontconfig\n";
}

namespace {

// Builds the one QApplication on the first call and hands the same one to later calls, since Qt
// allows only one per process and needs it before any widget is made. QApplication keeps
// references to argc and argv, so these are static too. The object is never deleted.
QApplication& ScrEditorsApp() {
    static int argc = 1;
    static char name[] = "scr_sample_editors_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Handling one event can post another, so the queue is worked through three times, each round
// lasting about 5 ms at most. It returns early when nothing is pending.
void ScrPump() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Finds a control by its object name, "ctl" followed by its id, so id 12 would be looked up as
// "ctl12". The result is null both when no such child exists and when it is not a W, so a wrong
// type argument looks like a missing control.
template <typename W>
W* ScrControl(CMMBaseView& view, unsigned id) {
    return view.GetWnd()->findChild<W*>(QString("ctl%1").arg(id));
}

// A control that is not there counts as disabled, so an expected false does not by itself prove
// that the control exists.
bool ScrEnabled(CMMBaseView& view, unsigned id) {
    QWidget* w = ScrControl<QWidget>(view, id);
    return w && w->isEnabled();
}

// Asks whether the control would show if the view's window did, so the answer holds even while the
// window itself is hidden. A missing control counts as not visible.
bool ScrVisible(CMMBaseView& view, unsigned id) {
    QWidget* w = ScrControl<QWidget>(view, id);
    return w && w->isVisibleTo(view.GetWnd());
}

// Types into an edit control as the user does, then leaves it for another control.
void ScrType(CMMBaseView& view, unsigned id, const QString& text, unsigned next) {
    auto* edit = ScrControl<QLineEdit>(view, id);
    // A failed assertion here leaves only this helper; the calling test records the failure and
    // carries on with its next line.
    ASSERT_NE(edit, nullptr) << id;
    QWidget* top = edit->window();
    // A widget gets the keyboard focus only in a shown and active window. The wait below lasts at
    // most 200 ms and its outcome is ignored, so the typing goes on even where the platform never
    // reports the window as active.
    if (!top->isVisible()) top->show();
    top->activateWindow();
    (void)QTest::qWaitForWindowActive(top, 200);
    edit->setFocus(Qt::OtherFocusReason);
    ScrPump();
    // Selecting the old text makes the first key replace it, so "Leak" becomes "Pump check" rather
    // than having the new text added to it.
    edit->selectAll();
    // The text goes in as single key presses, so the length limit of the edit applies as it does
    // for a user: the characters beyond it are lost.
    QTest::keyClicks(edit, text);
    QWidget* other = ScrControl<QWidget>(view, next);
    ASSERT_NE(other, nullptr) << next;
    // A QLineEdit reports that editing is finished when it loses the focus. Without this move the
    // form could still be waiting for the end of the entry when the test looks at it.
    other->setFocus(Qt::OtherFocusReason);
    ScrPump();
}

class ScrEditorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application object has to exist before the first widget, so this comes before
        // everything else.
        ScrEditorsApp();
        scrtest::EnsureTestLibrary();
        RegisterScrSampleTemplates();
        // Replaces the program's file selector. Each request is recorded first and then answered
        // with the next queued file. With an empty queue it returns no file, which stands for a
        // cancelled selection. One request takes one entry, even where several files are allowed.
        SetServiceFileSelector([this](const SServiceFileSelection& selection) {
            selections.push_back(selection);
            std::vector<CStr> files;
            if (!chosen.empty()) {
                files.push_back(chosen.front());
                chosen.pop_front();
            }
            return files;
        });
    }
    void TearDown() override {
        // The selector installed in SetUp holds a pointer to this fixture, so it must be gone
        // before the fixture is destroyed.
        SetServiceFileSelector(nullptr);
        // Events still waiting are handled while the manager, the folder and the captures are
        // alive.
        ScrPump();
    }

    // Turns a bare file name into its full path in the scratch folder of this test.
    CFileSpec At(const std::string& name) { return CFileSpec(S(dir.File(name))); }

    // A service test as the wizard leaves it: information, a three-step script, a log entry,
    // in the given sample state.
    void WriteSample(const std::string& name, uint16_t state, const char* description = "Leak",
                     uint16_t steps = 3) {
        CScrSample s(0, &manager, At(name), kAccessExclusive, 0);
        // As this helper returns void, a failed assertion ends only the helper. The test then goes
        // on without a proper file and fails further down.
        ASSERT_TRUE(s.IsComplete());
        CScrSampleInfo& info = *s.GetSampleInformation();
        info.SetDescription(1, CStr::FromUtf8(description));
        info.SetDescription(2, CStr(u"Ann"));
        info.SetShortCode(CStr(u"LK"));
        ASSERT_TRUE(info.SetCount(120));
        CScrAnalysisCond& cond = *s.GetAnalysisConditions();
        // The conditions are named after the sample, so "Leak" gives "Leak conditions". The tests
        // use this to tell whose conditions a form shows.
        cond.SetDescription(CStr::FromUtf8(std::string(description) + " conditions"));
        scrtest::FillScript(cond.GetScript(), steps);
        s.SetSampleState(state);
        // An empty file spec means the name the sample was opened with, so the file appears in the
        // scratch folder under that name.
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }

    // The caller owns the sample, and the forms work directly on it. It has to stay alive until
    // the container showing it has been closed.
    std::unique_ptr<CScrSample> OpenForEditing(const std::string& name) {
        return std::make_unique<CScrSample>(0, &manager, At(name), kAccessExclusive, 0);
    }

    // The container as the main frame opens a document: the forms its kind brings; form 0 is
    // the one-page form, form 1 the full form.
    CContainer* OpenContainer(CCoordSubset& document, int form = 0) {
        // The result is null for a record that has no forms. Callers therefore check the returned
        // container before using it.
        std::unique_ptr<IContainerRecord> record = MakeScrContainerForms(document);
        EXPECT_NE(record, nullptr);
        if (!record) return nullptr;
        // The form is chosen through a program-wide setting that counts while the frame is being
        // made. It goes back to 0 right afterwards, also when framing fails, so the next document
        // opens in the one-page form again.
        UiSettings().userType = form;
        // The container takes over the record with its forms; release() gives up this function's
        // hold on it.
        auto* container = new CContainer(record.release(), true);
        const bool framed = container->CreateFrame(QRect(0, 0, 800, 700));
        UiSettings().userType = 0;
        EXPECT_TRUE(framed);
        return framed ? container : nullptr;
    }

    template <typename V>
    V* View(CContainer& container, int index = 0) {
        // Both an index past the last view and a view of another class give null, so one ASSERT_NE
        // in the test covers the two cases.
        if (index >= container.ViewCount()) return nullptr;
        return dynamic_cast<V*>(container.ViewAt(index));
    }

    void CloseUnchanged(CContainer* container) {
        // With the mark cleared, closing has no changes to ask about, so no scripted answer is
        // needed. Edits that were not saved before this call do not reach the file.
        container->SetModified(false);
        container->CloseFrame();
        // Lets the events raised by closing run before the caller frees the document. The tests do
        // not use the container pointer after this call.
        ScrPump();
    }

    // What a fresh reader finds in the file.
    std::unique_ptr<CScrSample> ReadBack(const std::string& name) {
        // A new object is built from the file, so what it holds cannot come from the edited
        // sample's memory. The tests let go of their exclusively opened sample before they call
        // this.
        auto s = std::make_unique<CScrSample>(0, &manager, At(name), kAccessSharedRead, 0);
        EXPECT_TRUE(s->IsComplete());
        return s;
    }

    // Collects the messages a form raises and gives the answers scripted for them in advance. Its
    // count covers the whole test unless Clear() is called in between.
    stest::CMessageCapture capture;
    CRecordingSink records;
    // Members are destroyed in reverse order, so the manager declared below goes before the folder
    // that its files are in.
    CScratchDir dir;
    CFileManager manager{S("6573")};
    // The files the selector will hand out, in the order in which they were added.
    std::deque<CStr> chosen;
    // Every request to the selector, oldest first. Tests that check for exactly one request in
    // each round of a loop have to clear it each time.
    std::vector<SServiceFileSelection> selections;
};

}  // namespace

// ---- the one-page form

TEST_F(ScrEditorsTest, OnePageFormEditsSavesAndReadsBack) {
    WriteSample("edit.SVT", kStateNoData);
    {
        // The inner block ends the exclusive hold on the file before ReadBack opens it.
        auto s = OpenForEditing("edit.SVT");
        CContainer* container = OpenContainer(*s);
        ASSERT_NE(container, nullptr);
        auto* view = View<CScrSimpleSampleEditor>(*container);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetDialogId(), kScrSimpleSampleTemplate);
        // The prompts head the descriptions; the base form's third description is not shown.
        EXPECT_EQ(ScrControl<QLabel>(*view, kCtlPrompt1)->text(), "Test");
        EXPECT_EQ(ScrControl<QLabel>(*view, kCtlPrompt2)->text(), "Operator");
        EXPECT_FALSE(ScrVisible(*view, kCtlDescription3));
        EXPECT_EQ(ScrControl<QComboBox>(*view, kCtlScrCondFile)->currentText(), "Leak conditions");
        // The steps are shown, not edited, here.
        EXPECT_EQ(ScrControl<QListWidget>(*view, CScrAnlScriptSubedit::kList)->count(), 4);
        EXPECT_FALSE(ScrEnabled(*view, CScrAnlScriptSubedit::kInsert));
        // Without the report library the report options' place is hidden.
        EXPECT_FALSE(ScrVisible(*view, kCtlScrReportOptions));
        // Filling the controls from the document must not count as an edit, or each form would ask
        // to save as soon as it is closed.
        EXPECT_FALSE(view->IsModified());

        ScrType(*view, kCtlDescription1, "Pump check", kCtlDescription2);
        // Three characters of short code on this form.
        ScrType(*view, kCtlScrShortCode, "ABCD", kCtlDescription1);
        EXPECT_TRUE(container->IsModified());
        // Save returns 1 when the file was written and 0 when the form refused, as the count test
        // below shows.
        EXPECT_EQ(container->Save(false), 1);
        EXPECT_FALSE(container->IsModified());
        CloseUnchanged(container);
    }
    auto back = ReadBack("edit.SVT");
    EXPECT_EQ(back->GetSampleInformation()->GetDescription(1).ToUtf8(), "Pump check");
    // Of the typed "ABCD" the edit took only the first three characters.
    EXPECT_EQ(back->GetSampleInformation()->GetShortCode().ToUtf8(), "ABC");
    // The fields that were not touched must come through the save as they were: the second
    // description, the steps and the state.
    EXPECT_EQ(back->GetSampleInformation()->GetDescription(2).ToUtf8(), "Ann");
    EXPECT_EQ(back->GetAnalysisConditions()->GetScript().GetStepCount(), 3);
    EXPECT_EQ(back->GetSampleState(), kStateNoData);
}

TEST_F(ScrEditorsTest, ClosingWithoutSavingLeavesTheFileAsItWas) {
    WriteSample("keep.SVT", kStateNoData);
    // The raw bytes are kept, so the last check notices any rewriting of the file, even one that
    // would read back with the same values.
    const std::vector<uint8_t> onDisk = ReadAll(dir.File("keep.SVT"));
    {
        auto s = OpenForEditing("keep.SVT");
        CContainer* container = OpenContainer(*s);
        ASSERT_NE(container, nullptr);
        auto* view = View<CScrSimpleSampleEditor>(*container);
        ASSERT_NE(view, nullptr);
        ScrType(*view, kCtlDescription1, "Changed", kCtlDescription2);
        ASSERT_TRUE(container->IsModified());
        // "Save the changes?" answered No: the changes are dropped, in memory too.
        capture.sink->Script({kAnsNo});
        // 1 means that the container may close. Answering No drops the changes but does not stop
        // the closing.
        EXPECT_EQ(container->QueryClose(), 1);
        // Both sides are checked, because the document and its control each hold the text and must
        // both go back to "Leak".
        EXPECT_EQ(s->GetSampleInformation()->GetDescription(1).ToUtf8(), "Leak");
        EXPECT_EQ(ScrControl<QLineEdit>(*view, kCtlDescription1)->text(), "Leak");
        CloseUnchanged(container);
    }
    EXPECT_EQ(ReadAll(dir.File("keep.SVT")), onDisk);
}

TEST_F(ScrEditorsTest, ASampleThatRanLocksItsForms) {
    // State 1: the test ran to its end. The import button, the short code and the conditions'
    // choice are locked; the descriptions stay open.
    WriteSample("ran.SVT", kStateComplete);
    // One sample serves both blocks: the one-page container is closed before the full one is
    // opened on the same document.
    auto s = OpenForEditing("ran.SVT");
    {
        CContainer* container = OpenContainer(*s);
        ASSERT_NE(container, nullptr);
        auto* view = View<CScrSimpleSampleEditor>(*container);
        ASSERT_NE(view, nullptr);
        // The lock code of the form is the sample state itself, not a plain yes or no.
        EXPECT_EQ(view->LockCode(), kStateComplete);
        EXPECT_FALSE(ScrEnabled(*view, kCtlScrImport));
        EXPECT_FALSE(ScrEnabled(*view, kCtlScrCondFile));
        EXPECT_TRUE(ScrEnabled(*view, kCtlDescription1));
        // Saving under another name changes nothing in the results, so it stays open after a run.
        EXPECT_TRUE(ScrEnabled(*view, kCtlScrSaveAs));
        CloseUnchanged(container);
    }
    {
        // The full form has two views in a fixed order: the information at index 0 and the
        // conditions at index 1.
        CContainer* container = OpenContainer(*s, 1);
        ASSERT_NE(container, nullptr);
        auto* info = View<CScrSmpInfoEditor>(*container, 0);
        auto* cond = View<CScrAnalysisCondEditor>(*container, 1);
        ASSERT_NE(info, nullptr);
        ASSERT_NE(cond, nullptr);
        EXPECT_FALSE(ScrEnabled(*info, kCtlScrShortCode));
        EXPECT_FALSE(ScrEnabled(*info, kCtlScrImport));
        EXPECT_TRUE(ScrEnabled(*info, kCtlScrCount));
        EXPECT_FALSE(ScrEnabled(*cond, kCtlScrCondDescription));
        EXPECT_FALSE(ScrEnabled(*cond, kCtlScrImport));
        // The script of a sample that ran is shown, not edited: its buttons refuse.
        EXPECT_FALSE(cond->IsScriptEditable());
        EXPECT_FALSE(ScrEnabled(*cond, CScrAnlScriptSubedit::kInsert));
        EXPECT_FALSE(ScrEnabled(*cond, CScrAnlScriptSubedit::kDelete));
        ASSERT_NE(cond->ScriptEditor(), nullptr);
        // OnDelete is called directly, past the disabled button, so this checks that the script
        // editor itself refuses. A lock that only greyed the buttons would leave 2 steps.
        cond->ScriptEditor()->Select(0);
        cond->ScriptEditor()->OnDelete();
        EXPECT_EQ(s->GetAnalysisConditions()->GetScript().GetStepCount(), 3);
        EXPECT_FALSE(container->IsModified());
        CloseUnchanged(container);
    }
}

TEST_F(ScrEditorsTest, AStateChangeWhileOpenLocksTheOnePageForm) {
    WriteSample("live.SVT", kStateNoData);
    auto s = OpenForEditing("live.SVT");
    CContainer* container = OpenContainer(*s);
    ASSERT_NE(container, nullptr);
    auto* view = View<CScrSimpleSampleEditor>(*container);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(ScrEnabled(*view, kCtlScrImport));
    // The state is changed on the document, not through the form. The form has to hear of it by
    // itself, and at once, as no events are pumped before the checks.
    s->SetSampleState(kStateRunning);
    EXPECT_EQ(view->LockCode(), kStateRunning);
    EXPECT_FALSE(ScrEnabled(*view, kCtlScrImport));
    // The lock follows the state in both directions, so going back to no data opens the button
    // again.
    s->SetSampleState(kStateNoData);
    EXPECT_TRUE(ScrEnabled(*view, kCtlScrImport));
    CloseUnchanged(container);
}

TEST_F(ScrEditorsTest, ImportTakesAnotherFilesSetUpOnlyBeforeARun) {
    // The step counts differ on purpose: 1 in the source and 3 in the targets. The count after the
    // import therefore tells whose script the sample holds.
    WriteSample("source.SVT", kStateNoData, "Source", 1);
    WriteSample("target.SVT", kStateNoData, "Target", 3);
    WriteSample("done.SVT", kStateComplete, "Done", 3);
    struct Case {
        const char* target;
        bool imported;
    };
    for (const Case& c : {Case{"target.SVT", true}, Case{"done.SVT", false}}) {
        SCOPED_TRACE(c.target);
        auto s = OpenForEditing(c.target);
        CContainer* container = OpenContainer(*s);
        ASSERT_NE(container, nullptr);
        auto* view = View<CScrSimpleSampleEditor>(*container);
        ASSERT_NE(view, nullptr);
        records.fileErrors.clear();
        // Queued before the click, because the selector is asked while the click is being handled.
        chosen.push_back(At("source.SVT").GetFullPath());
        // Unlocked by hand for the sample that ran: the document itself refuses then.
        ScrControl<QAbstractButton>(*view, kCtlScrImport)->setEnabled(true);
        QTest::mouseClick(ScrControl<QAbstractButton>(*view, kCtlScrImport), Qt::LeftButton);
        ScrPump();
        ASSERT_EQ(selections.size(), 1u);
        EXPECT_EQ(selections[0].selectorKind, 3);
        EXPECT_EQ(selections[0].title, 2080u);
        EXPECT_EQ(selections[0].pattern.ToUtf8(), "*.SVT");
        EXPECT_TRUE(selections[0].mustExist);
        EXPECT_FALSE(selections[0].several);
        // Emptied in every round, so the size check above finds exactly the one request of its own
        // round.
        selections.clear();
        const std::string description = s->GetSampleInformation()->GetDescription(1).ToUtf8();
        if (c.imported) {
            EXPECT_EQ(description, "Source");
            EXPECT_EQ(s->GetAnalysisConditions()->GetScript().GetStepCount(), 1);
            EXPECT_EQ(ScrControl<QLineEdit>(*view, kCtlDescription1)->text(), "Source");
            // The list must have been filled again as well: one imported step gives two rows.
            EXPECT_EQ(ScrControl<QListWidget>(*view, CScrAnlScriptSubedit::kList)->count(), 2);
            EXPECT_TRUE(container->IsModified());
        } else {
            EXPECT_EQ(description, "Done");
            EXPECT_EQ(s->GetAnalysisConditions()->GetScript().GetStepCount(), 3);
            // A refused import leaves the mark alone, so closing would not offer to save a change
            // that never happened.
            EXPECT_FALSE(container->IsModified());
            EXPECT_EQ(capture.Count(), 1u) << "the file-error message";
        }
        // The refused case expects exactly one message, so none may be left over from the round
        // before.
        capture.Clear();
        CloseUnchanged(container);
    }
}

TEST_F(ScrEditorsTest, SaveAsWritesANewFileOrWarns) {
    WriteSample("orig.SVT", kStateNoData);
    auto s = OpenForEditing("orig.SVT");
    CContainer* container = OpenContainer(*s);
    ASSERT_NE(container, nullptr);
    auto* view = View<CScrSimpleSampleEditor>(*container);
    ASSERT_NE(view, nullptr);
    // A folder that does not exist: warning 2062, and the form keeps the changes marked.
    EXPECT_FALSE(view->OnSaveAsFile(QString::fromStdString(dir.File("missing/copy.SVT"))));
    // The call above names its file directly and asks no selector, so the failure shows up as one
    // message and not in selections.
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_NE(capture.sink->m_asked[0].text.ToUtf8().find("could not be saved"), std::string::npos);
    EXPECT_TRUE(view->IsModified());
    // The second attempt goes through the button and takes its target from the queue.
    chosen.push_back(At("copy.SVT").GetFullPath());
    QTest::mouseClick(ScrControl<QAbstractButton>(*view, kCtlScrSaveAs), Qt::LeftButton);
    ScrPump();
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0].selectorKind, 15);
    EXPECT_EQ(selections[0].title, 2087u);
    // A save-as target may be a new file, whereas the import buttons ask for one that exists.
    EXPECT_FALSE(selections[0].mustExist);
    // The window names the file the document now lives in.
    EXPECT_TRUE(container->Title().contains("copy.SVT")) << container->Title().toStdString();
    CloseUnchanged(container);
    // After the save-as this sample holds copy.SVT, so it has to be released before the copy is
    // read.
    s.reset();
    auto copy = ReadBack("copy.SVT");
    EXPECT_EQ(copy->GetSampleInformation()->GetDescription(1).ToUtf8(), "Leak");
    EXPECT_EQ(copy->GetAnalysisConditions()->GetScript().GetStepCount(), 3);
}

// Each import and save-as button asks for its file with its own selector kind, title, button
// text, masks and file types.
TEST_F(ScrEditorsTest, ImportAndSaveAsAskWithTheirTextsMasksAndFileTypes) {
    WriteSample("ask.SVT", kStateNoData);
    // One row for each button, with the values its request must carry. The loop opens the sample
    // anew for each row, so no row depends on the one before.
    struct Case {
        int form;  // 0: the one-page form; 1: the information's form; 2: the conditions' form
        unsigned button;
        int32_t selectorKind;
        unsigned title;
        unsigned buttonText;
        const char* pattern;
        bool mustExist;
        std::vector<int32_t> fileTypes;
    };
    const Case cases[] = {
        {0, kCtlScrImport, 3, 2080, 2429, "*.SVT", true, {}},
        {0, kCtlScrSaveAs, 15, 2087, 2422, "*.SVT", false, {}},
        {1, kCtlScrImport, 3, 2080, 2429, "*.SVT", true, {}},
        {1, kCtlScrSaveAs, 15, 2087, 2422, "*.SVT", false, {}},
        {2, kCtlScrImport, 4, 2082, 2429, "*.SAC", true, {16, 15}},
        {2, kCtlScrSaveAs, 16, 2088, 2422, "*.SAC", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "form " << c.form << ", button " << c.button);
        auto s = OpenForEditing("ask.SVT");
        // Forms 1 and 2 are both views of the full form. Row form 2, for example, opens container
        // form 1 and then takes the view at index 1.
        CContainer* container = OpenContainer(*s, c.form == 0 ? 0 : 1);
        ASSERT_NE(container, nullptr);
        CMMBaseView* view = container->ViewAt(c.form == 2 ? 1 : 0);
        ASSERT_NE(view, nullptr);
        selections.clear();
        // Nothing is chosen: the selection is only looked at.
        QTest::mouseClick(ScrControl<QAbstractButton>(*view, c.button), Qt::LeftButton);
        ScrPump();
        // The queue is empty, so the request gets no file back; it is still recorded and can be
        // compared.
        ASSERT_EQ(selections.size(), 1u);
        const SServiceFileSelection& asked = selections[0];
        EXPECT_EQ(asked.selectorKind, c.selectorKind);
        EXPECT_EQ(asked.title, c.title);
        EXPECT_EQ(asked.button, c.buttonText);
        EXPECT_EQ(asked.pattern.ToUtf8(), c.pattern);
        EXPECT_TRUE(asked.morePatterns.empty());
        EXPECT_EQ(asked.fileTypes, c.fileTypes);
        EXPECT_EQ(asked.mustExist, c.mustExist);
        EXPECT_FALSE(asked.several);
        EXPECT_EQ(asked.category, 3);
        // A cancelled selection must not mark the document as changed.
        EXPECT_FALSE(container->IsModified());
        CloseUnchanged(container);
    }
}

// After a save-as the document lives in the new file: its state notices lock the forms, and
// notices about the old file no longer do.
TEST_F(ScrEditorsTest, AfterSaveAsTheFormsFollowTheNewFile) {
    for (int form : {0, 1}) {
        SCOPED_TRACE(form == 0 ? "one-page form" : "information's form");
        // The form number goes into the names, giving old0.SVT and new0.SVT, then old1.SVT and
        // new1.SVT, so the second round does not meet the files of the first.
        const std::string old = "old" + std::to_string(form) + ".SVT";
        const std::string moved = "new" + std::to_string(form) + ".SVT";
        WriteSample(old, kStateNoData);
        auto s = OpenForEditing(old);
        CContainer* container = OpenContainer(*s, form);
        ASSERT_NE(container, nullptr);
        CMMBaseView* view = container->ViewAt(0);
        ASSERT_NE(view, nullptr);
        // The base view pointer does not serve for this call, so it is cast to the class that
        // belongs to the form. In both rounds the form wanted is the view at index 0.
        const bool saved = form == 0 ? dynamic_cast<CScrSimpleSampleEditor*>(view)->OnSaveAsFile(
                                           QString::fromStdString(dir.File(moved)))
                                     : dynamic_cast<CScrSmpInfoEditor*>(view)->OnSaveAsFile(
                                           QString::fromStdString(dir.File(moved)));
        ASSERT_TRUE(saved);
        // The checks below mean something only if the document has really moved to the new name.
        ASSERT_TRUE(s->GetFileSpec().IsEqual(At(moved)));
        EXPECT_TRUE(ScrEnabled(*view, kCtlScrImport));
        // This notice comes from the document under its new name. A form still listening for the
        // old name would stay unlocked here.
        s->SetSampleState(kStateRunning);
        EXPECT_FALSE(ScrEnabled(*view, kCtlScrImport));
        if (form == 0) {
            EXPECT_EQ(dynamic_cast<CScrSimpleSampleEditor*>(view)->LockCode(), kStateRunning);
        }
        s->SetSampleState(kStateNoData);
        EXPECT_TRUE(ScrEnabled(*view, kCtlScrImport));
        // Another holder of the old file announcing a run there does not lock this form.
        {
            // Exclusive access to the old file is possible again, because the first sample has
            // moved to the new one.
            CScrSample other(0, &manager, At(old), kAccessExclusive, 0);
            ASSERT_TRUE(other.IsOpen());
            other.SetSampleState(kStateRunning);
        }
        EXPECT_TRUE(ScrEnabled(*view, kCtlScrImport));
        CloseUnchanged(container);
    }
}

// ---- the sample information's form

TEST_F(ScrEditorsTest, InformationFormSavesItsFieldsAndRefusesACountOutOfRange) {
    WriteSample("info.SVT", kStateNoData);
    struct Case {
        const char* count;
        bool accepted;
    };
    // Both sides of each limit are tried: 0 and 5001 are refused, 1 and 5000 are taken. The order
    // matters for the skip box: the refused rounds write nothing, so it starts clear, the round
    // with "1" saves it set, and the round with "5000" clicks it clear again.
    const Case cases[] = {{"0", false}, {"5001", false}, {"1", true}, {"5000", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // Read anew in each round, because an accepted round changes the file.
        const std::vector<uint8_t> onDisk = ReadAll(dir.File("info.SVT"));
        {
            auto s = OpenForEditing("info.SVT");
            CContainer* container = OpenContainer(*s, 1);
            ASSERT_NE(container, nullptr);
            auto* view = View<CScrSmpInfoEditor>(*container);
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->GetDialogId(), kScrSmpInfoTemplate);
            EXPECT_TRUE(ScrVisible(*view, kCtlScrShortCode));
            EXPECT_FALSE(ScrVisible(*view, kCtlDescription3));
            EXPECT_EQ(ScrControl<QLineEdit>(*view, kCtlScrShortCode)->text(),
                      s->GetSampleInformation()->GetShortCode().ToQString());
            // Two characters of short code on this form.
            ScrType(*view, kCtlScrShortCode, "XYZ", kCtlDescription1);
            ScrType(*view, kCtlScrCount, c.count, kCtlDescription1);
            QTest::mouseClick(ScrControl<QCheckBox>(*view, kCtlScrSkip), Qt::LeftButton);
            ScrPump();
            // Only the messages raised by the save itself are to be counted.
            capture.Clear();
            const int saved = container->Save(false);
            if (c.accepted) {
                EXPECT_EQ(saved, 1);
                CloseUnchanged(container);
            } else {
                // The form says which entries are wrong, and nothing is written.
                EXPECT_EQ(saved, 0);
                ASSERT_EQ(capture.Count(), 1u);
                EXPECT_EQ(capture.sink->m_asked[0].text.ToQString(), UiText(1711));
                EXPECT_TRUE(container->HasErrors());
                // Answers the question about saving with No, so the container with the wrong entry
                // can close without writing.
                capture.sink->Script({kAnsNo});
                container->DiscardOrSaveAndClose();
                ScrPump();
            }
        }
        if (!c.accepted) {
            EXPECT_EQ(ReadAll(dir.File("info.SVT")), onDisk);
            // There is nothing new to read back after a refusal.
            continue;
        }
        auto back = ReadBack("info.SVT");
        // From the typed "XYZ" only two characters were taken.
        EXPECT_EQ(back->GetSampleInformation()->GetShortCode().ToUtf8(), "XY");
        EXPECT_EQ(back->GetSampleInformation()->GetCount(), std::stoi(c.count));
        // Each accepted round clicks the box once more.
        EXPECT_EQ(back->GetSampleInformation()->GetSkipSetting(),
                  std::string(c.count) == "1" ? 1 : 0);
    }
}

TEST_F(ScrEditorsTest, InformationFormsLogButtonAddsAnEntryThatIsSaved) {
    WriteSample("log.SVT", kStateNoData);
    {
        auto s = OpenForEditing("log.SVT");
        ASSERT_TRUE(s->GetSampleInformation()->GetSampleLog());
        int asked = 0;
        SScrEditorContext context;
        // Takes the place of the dialog that asks for the log text. The first click gets an empty
        // text, which counts as cancelled, and the second gets a real one.
        context.askLogText = [&asked](QWidget*) {
            ++asked;
            return asked == 1 ? QString() : QString("Filter changed");
        };
        auto* record = new CCoordSubsetRecord(*s, [&](CCoordSubset&, CContainer* box) {
            // The form is created with the container as its parent, and the test gets it back
            // below through the container's views.
            new CScrSmpInfoEditor(box, *s->GetSampleInformation(), *s, context);
            return true;
        });
        auto* container = new CContainer(record, true);
        ASSERT_TRUE(container->CreateFrame(QRect(0, 0, 800, 700)));
        auto* view = View<CScrSmpInfoEditor>(*container);
        ASSERT_NE(view, nullptr);
        // Cancelled: nothing changes.
        QTest::mouseClick(ScrControl<QAbstractButton>(*view, kCtlScrLog), Qt::LeftButton);
        // The first click did ask, but an empty text adds no entry and sets no mark.
        EXPECT_FALSE(view->IsModified());
        QTest::mouseClick(ScrControl<QAbstractButton>(*view, kCtlScrLog), Qt::LeftButton);
        EXPECT_EQ(asked, 2);
        EXPECT_TRUE(view->IsModified());
        EXPECT_EQ(container->Save(false), 1);
        CloseUnchanged(container);
    }
    auto back = ReadBack("log.SVT");
    // Exactly one entry proves that the cancelled click left nothing behind.
    ASSERT_EQ(back->GetSampleLog()->Entries().size(), 1u);
    // Searches within the entry, so the check holds even if the entry carries more than the typed
    // text.
    EXPECT_NE(back->GetSampleLog()->Entries()[0].Text.ToUtf8().find("Filter changed"),
              std::string::npos);
}

// ---- the conditions' form

TEST_F(ScrEditorsTest, ConditionsFormEditsTheScriptOnlyBeforeARunAndSavesIt) {
    WriteSample("steps.SVT", kStateNoData);
    {
        auto s = OpenForEditing("steps.SVT");
        CContainer* container = OpenContainer(*s, 1);
        ASSERT_NE(container, nullptr);
        auto* cond = View<CScrAnalysisCondEditor>(*container, 1);
        ASSERT_NE(cond, nullptr);
        EXPECT_EQ(cond->GetDialogId(), kScrCondTemplate);
        EXPECT_TRUE(cond->IsScriptEditable());
        EXPECT_TRUE(ScrEnabled(*cond, CScrAnlScriptSubedit::kInsert));
        // At most 41 characters of description can be typed.
        ScrType(*cond, kCtlScrCondDescription, QString(50, 'd'), CScrAnlScriptSubedit::kList);
        ASSERT_NE(cond->ScriptEditor(), nullptr);
        // Deleting works on the selected row, so the first step is chosen beforehand: 3 steps
        // become 2.
        cond->ScriptEditor()->Select(0);
        cond->ScriptEditor()->OnDelete();
        EXPECT_EQ(s->GetAnalysisConditions()->GetScript().GetStepCount(), 2);
        EXPECT_TRUE(container->IsModified());
        EXPECT_EQ(container->Save(false), 1);
        CloseUnchanged(container);
    }
    auto back = ReadBack("steps.SVT");
    // Fifty characters were typed and the edit kept 41 of them.
    EXPECT_EQ(back->GetAnalysisConditions()->GetDescription().ToUtf8(), std::string(41, 'd'));
    EXPECT_EQ(back->GetAnalysisConditions()->GetScript().GetStepCount(), 2);
}

TEST_F(ScrEditorsTest, ScriptEditorImportsTheStepsOfAServiceTestFile) {
    // The counts add up through the test: 3 steps, then 2 more from the service-test file make 5,
    // and 2 from the conditions file make 7.
    WriteSample("into.SVT", kStateNoData, "Into", 3);
    WriteSample("from.SVT", kStateNoData, "From", 2);
    // The import source opens files through the program-wide manager, so the fixture's manager is
    // put there for a while and the earlier one is kept for restoring.
    CFileManager* before = GetProgramFileManager();
    SetProgramFileManager(&manager);
    RegisterScrStepImportSource();
    auto s = OpenForEditing("into.SVT");
    CContainer* container = OpenContainer(*s, 1);
    ASSERT_NE(container, nullptr);
    auto* cond = View<CScrAnalysisCondEditor>(*container, 1);
    ASSERT_NE(cond, nullptr);
    // A file that is not there: the sample says so, and no step comes in.
    chosen.push_back(At("none.SVT").GetFullPath());
    cond->ScriptEditor()->Select(0);
    cond->ScriptEditor()->OnImport();
    // One message for the missing file, while the steps and the mark stay as they were.
    EXPECT_EQ(capture.Count(), 1u);
    EXPECT_EQ(s->GetAnalysisConditions()->GetScript().GetStepCount(), 3);
    EXPECT_FALSE(container->IsModified());
    EXPECT_FALSE(std::filesystem::exists(dir.File("none.SVT"))) << "no file is made by reading";
    chosen.push_back(At("from.SVT").GetFullPath());
    cond->ScriptEditor()->OnImport();
    // The request for the missing file is the first entry, so the one for from.SVT is looked at
    // under index 1.
    ASSERT_EQ(selections.size(), 2u);
    EXPECT_EQ(selections[1].title, 2082u);
    EXPECT_EQ(selections[1].button, 2431u);
    EXPECT_EQ(selections[1].pattern.ToUtf8(), "*.SVT");
    ASSERT_EQ(selections[1].morePatterns.size(), 1u);
    EXPECT_EQ(selections[1].morePatterns[0].ToUtf8(), "*.SAC");
    EXPECT_EQ(s->GetAnalysisConditions()->GetScript().GetStepCount(), 5);
    EXPECT_EQ(ScrControl<QListWidget>(*cond, CScrAnlScriptSubedit::kList)->count(), 6);
    EXPECT_TRUE(container->IsModified());
    // The conditions files offered beside the service-test files bring their steps as well.
    {
        // The block closes this sample again, so from.SVT is not held while the script editor
        // imports the conditions file made from it.
        CScrSample from(0, &manager, At("from.SVT"), kAccessExclusive, 0);
        ASSERT_NE(from.GetAnalysisConditions()->Create(At("from.SAC")), 0);
    }
    chosen.push_back(At("from.SAC").GetFullPath());
    cond->ScriptEditor()->OnImport();
    // The new steps are added to those already there, not put in their place: 5 and 2 make 7.
    EXPECT_EQ(s->GetAnalysisConditions()->GetScript().GetStepCount(), 7);
    // The import source and the program manager are shared by the whole process. Left in place,
    // the manager would point into a fixture that is destroyed after this test.
    CScrAnlScriptSubedit::SetImportSource(nullptr);
    SetProgramFileManager(before);
    EXPECT_EQ(container->Save(false), 1);
    CloseUnchanged(container);
    s.reset();
    EXPECT_EQ(ReadBack("into.SVT")->GetAnalysisConditions()->GetScript().GetStepCount(), 7);
}

TEST_F(ScrEditorsTest, ConditionsFormClosedWithoutSavingRestoresTheSteps) {
    WriteSample("undo.SVT", kStateNoData);
    const std::vector<uint8_t> onDisk = ReadAll(dir.File("undo.SVT"));
    auto s = OpenForEditing("undo.SVT");
    CContainer* container = OpenContainer(*s, 1);
    ASSERT_NE(container, nullptr);
    auto* cond = View<CScrAnalysisCondEditor>(*container, 1);
    ASSERT_NE(cond, nullptr);
    // Deleting a step changes the script in the document at once, before any save, so answering No
    // has to bring the step back.
    cond->ScriptEditor()->Select(0);
    cond->ScriptEditor()->OnDelete();
    ASSERT_EQ(s->GetAnalysisConditions()->GetScript().GetStepCount(), 2);
    capture.sink->Script({kAnsNo});
    EXPECT_EQ(container->QueryClose(), 1);
    // The restored count is read from the document itself, not only from the list.
    EXPECT_EQ(s->GetAnalysisConditions()->GetScript().GetStepCount(), 3);
    CloseUnchanged(container);
    // Releasing the sample comes first, so the comparison also covers anything written while it is
    // being closed.
    s.reset();
    EXPECT_EQ(ReadAll(dir.File("undo.SVT")), onDisk);
}

TEST_F(ScrEditorsTest, ConditionsFormImportsAndSavesConditionsFiles) {
    WriteSample("cond.SVT", kStateNoData, "Main", 3);
    auto s = OpenForEditing("cond.SVT");
    CContainer* container = OpenContainer(*s, 1);
    ASSERT_NE(container, nullptr);
    auto* cond = View<CScrAnalysisCondEditor>(*container, 1);
    ASSERT_NE(cond, nullptr);
    // Saved as a conditions file of its own, which names its kind and description.
    chosen.push_back(At("mine.SAC").GetFullPath());
    QTest::mouseClick(ScrControl<QAbstractButton>(*cond, kCtlScrSaveAs), Qt::LeftButton);
    ScrPump();
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0].selectorKind, 16);
    EXPECT_EQ(selections[0].pattern.ToUtf8(), "*.SAC");
    ASSERT_TRUE(std::filesystem::exists(dir.File("mine.SAC")));
    {
        CScrAnalysisCond file(0, &manager, At("mine.SAC"), kAccessSharedRead);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.GetDescription().ToUtf8(), "Main conditions");
        EXPECT_EQ(file.GetScript().GetStepCount(), 3);
        ASSERT_NE(file.GetRootFile(), nullptr);
        EXPECT_EQ(file.GetRootFile()->GetAttribute(kAttrDocumentKind).ToUtf8(), "AnlCond");
    }
    // Writing the conditions to a file of their own is an export: the sample is neither changed
    // nor moved to another file.
    EXPECT_FALSE(container->IsModified());

    // Another file's conditions read in: description and steps, and the form is marked.
    WriteSample("other.SVT", kStateNoData, "Other", 1);
    {
        CScrSample other(0, &manager, At("other.SVT"), kAccessExclusive, 0);
        // Giving Create a file spec writes these conditions alone to that file, apart from the
        // sample that holds them.
        ASSERT_NE(other.GetAnalysisConditions()->Create(At("other.SAC")), 0);
    }
    EXPECT_TRUE(cond->OnImportFile(QString::fromStdString(dir.File("other.SAC"))));
    EXPECT_EQ(ScrControl<QLineEdit>(*cond, kCtlScrCondDescription)->text(), "Other conditions");
    EXPECT_EQ(s->GetAnalysisConditions()->GetScript().GetStepCount(), 1);
    EXPECT_TRUE(container->IsModified());

    // A file that is not there: its file error, and nothing changes.
    container->SetModified(false);
    capture.Clear();
    EXPECT_FALSE(cond->OnImportFile(QString::fromStdString(dir.File("gone.SAC"))));
    EXPECT_EQ(capture.Count(), 1u);
    // The conditions from the import before are still there, so a failed read does not empty them.
    EXPECT_EQ(s->GetAnalysisConditions()->GetDescription().ToUtf8(), "Other conditions");
    EXPECT_FALSE(container->IsModified());
    CloseUnchanged(container);
}

TEST_F(ScrEditorsTest, OnePageFormsConditionsChoiceReadsTheChosenFile) {
    WriteSample("pick.SVT", kStateNoData, "Main", 3);
    WriteSample("other.SVT", kStateNoData, "Other", 1);
    {
        CScrSample other(0, &manager, At("other.SVT"), kAccessExclusive, 0);
        ASSERT_NE(other.GetAnalysisConditions()->Create(At("other.SAC")), 0);
    }
    auto s = OpenForEditing("pick.SVT");
    CContainer* container = OpenContainer(*s);
    ASSERT_NE(container, nullptr);
    auto* view = View<CScrSimpleSampleEditor>(*container);
    ASSERT_NE(view, nullptr);
    // The choice of conditions on the one-page form is an editor of its own inside the form,
    // reached through this call.
    ASSERT_NE(view->ConditionsEditor(), nullptr);
    // A file that cannot be read: its file error, and the conditions stay.
    EXPECT_FALSE(
        view->ConditionsEditor()->OnFileChosen(QString::fromStdString(dir.File("no.SAC"))));
    EXPECT_EQ(capture.Count(), 1u);
    EXPECT_EQ(s->GetAnalysisConditions()->GetDescription().ToUtf8(), "Main conditions");
    // A failed choice must not mark the container either.
    EXPECT_FALSE(container->IsModified());
    EXPECT_TRUE(
        view->ConditionsEditor()->OnFileChosen(QString::fromStdString(dir.File("other.SAC"))));
    EXPECT_EQ(s->GetAnalysisConditions()->GetDescription().ToUtf8(), "Other conditions");
    // The box shows the description of the conditions, not the name of the file they came from.
    EXPECT_EQ(ScrControl<QComboBox>(*view, kCtlScrCondFile)->currentText(), "Other conditions");
    EXPECT_EQ(ScrControl<QListWidget>(*view, CScrAnlScriptSubedit::kList)->count(), 2);
    EXPECT_TRUE(container->IsModified());
    EXPECT_EQ(container->Save(false), 1);
    CloseUnchanged(container);
    s.reset();
    auto back = ReadBack("pick.SVT");
    // The chosen conditions were copied into the sample's own file, so pick.SVT holds them without
    // needing other.SAC.
    EXPECT_EQ(back->GetAnalysisConditions()->GetDescription().ToUtf8(), "Other conditions");
    EXPECT_EQ(back->GetAnalysisConditions()->GetScript().GetStepCount(), 1);
}

TEST_F(ScrEditorsTest, AConditionsFileOfItsOwnOpensInTheConditionsForm) {
    {
        CScrAnalysisCond file(0, &manager, At("alone.SAC"), kAccessExclusive);
        ASSERT_TRUE(file.IsOpen());
        file.SetDescription(CStr(u"Alone"));
        scrtest::FillScript(file.GetScript(), 2);
        ASSERT_NE(file.Create(CFileSpec()), 0);
    }
    {
        CScrAnalysisCond file(0, &manager, At("alone.SAC"), kAccessExclusive);
        // Makes sure the two steps reached the file before the form is opened on it.
        ASSERT_EQ(file.GetScript().GetStepCount(), 2);
        // The same opening path serves a conditions file: form 0 gives the conditions form here,
        // as the view at index 0.
        CContainer* container = OpenContainer(file);
        ASSERT_NE(container, nullptr);
        auto* view = View<CScrAnalysisCondEditor>(*container);
        ASSERT_NE(view, nullptr);
        // No sample holds a conditions file: its steps are shown, not edited.
        EXPECT_FALSE(view->IsScriptEditable());
        EXPECT_TRUE(ScrEnabled(*view, kCtlScrCondDescription));
        ScrType(*view, kCtlScrCondDescription, "Renamed", CScrAnlScriptSubedit::kList);
        EXPECT_EQ(container->Save(false), 1);
        CloseUnchanged(container);
    }
    CScrAnalysisCond back(0, &manager, At("alone.SAC"), kAccessSharedRead);
    ASSERT_TRUE(back.IsOpen());
    EXPECT_EQ(back.GetDescription().ToUtf8(), "Renamed");
    // Renaming and saving must keep the steps, although the form only shows them.
    EXPECT_EQ(back.GetScript().GetStepCount(), 2);
    ASSERT_NE(back.GetRootFile(), nullptr);
    // The description is stored a second time as an attribute of the file, and the save has to
    // update both.
    EXPECT_EQ(back.GetRootFile()->GetAttribute(kAttrDescription).ToUtf8(), "Renamed");
}

// ---- opening

TEST_F(ScrEditorsTest, OpenCommandOpensTheOnePageFormInAContainer) {
    WriteSample("open.SVT", kStateNoData);
    CFileManager* before = GetProgramFileManager();
    SetProgramFileManager(&manager);
    CContainer* opened = nullptr;
    // What the program registers: the document goes to a container that owns it.
    CCoordSubset::SetEditorOpener([&opened](CCoordSubset& record) -> void* {
        std::unique_ptr<IContainerRecord> forms = MakeScrContainerForms(record);
        if (!forms) return nullptr;
        auto* container = new CContainer(forms.release(), true);
        if (!container->CreateFrame(QRect(0, 0, 800, 700))) return nullptr;
        opened = container;
        return container;
    });
    chosen.push_back(At("open.SVT").GetFullPath());
    // Runs the whole path: the command asks for files, opens the chosen one as a sample and passes
    // it to the opener above.
    OpenScriptSamples(0);
    // Both process-wide settings are put back before the first assertion, so a failure below
    // cannot leave them set for later tests.
    CCoordSubset::SetEditorOpener(nullptr);
    SetProgramFileManager(before);
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(selections.size(), 1u);
    // This command lets several files be picked, unlike the import buttons.
    EXPECT_TRUE(selections[0].several);
    auto* view = View<CScrSimpleSampleEditor>(*opened);
    ASSERT_NE(view, nullptr);
    // The command made the sample, so the test has no pointer of its own and gets it from the
    // form.
    auto* sample = dynamic_cast<CScrSample*>(view->GetData());
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->GetAccessMode(), kAccessExclusive);
    EXPECT_EQ(ScrControl<QLineEdit>(*view, kCtlDescription1)->text(), "Leak");
    CloseUnchanged(opened);
    // Freed only after the container has closed, since the form refers to the sample until then.
    delete sample;
}

TEST_F(ScrEditorsTest, OtherRecordsHaveNoServiceTestForms) {
    // No file of this name was written in this test. Opening it exclusively still gives an open,
    // empty record, which is enough to ask for its forms.
    CScrAnalysisCond conditions(0, &manager, At("alone.SAC"), kAccessExclusive);
    ASSERT_TRUE(conditions.IsOpen());
    EXPECT_NE(MakeScrContainerForms(conditions), nullptr);
    CScrSample sample(0, &manager, At("x.SVT"), kAccessExclusive, 0);
    ASSERT_NE(sample.GetCollectedData(), nullptr);
    // The collected data is a record of the sample too, but has no form here. The answer is null,
    // which the opener above passes on as nothing opened.
    EXPECT_EQ(MakeScrContainerForms(*sample.GetCollectedData()), nullptr);
}
