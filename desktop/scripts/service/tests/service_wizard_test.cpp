// The service-test wizards driven through their buttons and keys, with service-test files kept in
// memory and the instrument played on an in-process script channel: a user diagnostic from its
// template to the end of its run, the checks before a run, a series of scheduled files, and a run
// taken up again after a restart.
#include "desktop/scripts/service/service_wizard.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/core/str.h"
#include "desktop/scripts/service/sched_diag_state.h"
#include "desktop/scripts/service/service_select_state.h"
#include "service_test_support.h"

using namespace svctest;

namespace {

// Gives each test its own temporary folder, clock, channel pair, document store and message sink.
// The log, program path, message sink and prompt runner are global to the process, so the
// constructor sets them up and the destructor puts them back. Wizards are locals of the test
// bodies and are therefore destroyed before the members they work on.
class WizardTest : public ::testing::Test {
protected:
    WizardTest() {
        App();
        sink = std::make_shared<CScriptedMessageSink>();
        // Messages reach the scripted sink through the application log, opened here.
        StringTable::EnsureLoaded();
        // Kept for the destructor. The log is shut down before the path changes and opened again
        // only after the new path and the sink are in place.
        m_OldProgram = GetProgramFilePath();
        CLogger::Instance().Shutdown();
        SetProgramFilePath(CStr::FromUtf8(Path("6573")));
        SetMessageSink(sink);
        CLogMessage::OpenLog();
        // Fixed texts, because the tests look for fragments such as "no steps" or "128" in the
        // messages shown.
        StringTable::Set(2640, CStr(u"%s has no steps"));
        StringTable::Set(2385, CStr(u"too large"));
        StringTable::Set(2390, CStr(u"more than 128 tables"));
        StringTable::Set(1407, CStr(u"%s does not exist"));
        ctx.links.channel = &pair.channel;
        // The run is noted in this file. A second wizard built from the same ctx finds it there,
        // which is how the restart test works.
        ctx.stateFile = Path("unit1.ini");
    }
    ~WizardTest() override {
        CLogger::Instance().Shutdown();
        SetProgramFilePath(m_OldProgram);
        SetMessageSink(nullptr);
        // A runner set by a test holds references to that test's locals, so it must be dropped
        // before another test can call it.
        CSchedDiagState::SetPromptRunner({});
        // Objects given to deleteLater are destroyed here, while the clock, channel and store
        // still exist; the members go only after this body ends.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::string Path(const std::string& name) const {
        return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }
    // Adds a file to the memory store, with nothing written to disk. The returned pointer lets a
    // test watch the state, log and saves that the wizard leaves on the document.
    std::shared_ptr<MemoryDocument> Script(const std::string& name,
                                           const std::vector<std::string>& steps) {
        auto doc = store.Add(Path(name));
        AddSteps(doc->script, steps);
        return doc;
    }
    // The operator chooses the file in state 1 and presses Next.
    static void ChooseAndStart(CServiceTestWizard& wizard, const MemoryDocument& doc) {
        wizard.Enter();
        // Port 0 is filled directly instead of through the selection page, so the wizard has to be
        // told separately that the choice is made.
        wizard.GetSamplesData()->OpenSample(0, doc.GetFileSpec(), kSvcAccessEdit, true);
        wizard.SetSamplesChosen(true);
        wizard.OnButton(1);
    }
    // The instrument runs the script to its end and unloads it after the end of the run.
    void FinishRun() {
        Status s;
        // The states go 1 for running, 3 for ended and 0 for unloaded. After 3 and again after 0
        // the clock moves on 2000 ms and the channel is pumped, so that timers fire and the
        // messages they cause arrive.
        s.state = 1;
        pair.PushStatus(s);
        s.state = 3;
        pair.PushStatus(s);
        clock.Advance(2000);
        pair.Pump();
        s.state = 0;
        pair.PushStatus(s);
        clock.Advance(2000);
        pair.Pump();
    }

    QTemporaryDir dir;
    Clock clock;
    ChannelPair pair;
    DocumentStore store;
    std::shared_ptr<CScriptedMessageSink> sink;
    // Holds a pointer into pair, which is declared earlier and so outlives it.
    SServiceContext ctx;
    CStr m_OldProgram;
};

}  // namespace

// Follows the buttons through a whole run: 1 starts, 2 is live only during the run, and 0 and 1
// come back at its end, 0 being the repeat.
TEST_F(WizardTest, ServiceTestRunsTheChosenFileAndOffersToRunItAgain) {
    auto doc = Script("a.SVT", {"one", "two"});
    CServiceTestWizard wizard(kServiceTest, ctx, true);
    wizard.Enter();
    ASSERT_EQ(wizard.GetStateId(), 1);
    EXPECT_FALSE(wizard.IsButtonEnabled(1));
    auto& samples = *wizard.GetSamplesData();
    samples.OpenSample(0, doc->GetFileSpec(), kSvcAccessEdit, true);
    wizard.SetSamplesChosen(true);
    wizard.OnButton(1);
    ASSERT_EQ(wizard.GetStateId(), 2);
    // What the wizard sends reaches the peer when the channel is pumped, so a count is taken after
    // a pump.
    pair.Pump();
    EXPECT_EQ(pair.peer.Count(CScrCommTransport::eExecuteScript), 1);
    EXPECT_EQ(doc->state, kSampleRunning);
    EXPECT_TRUE(wizard.IsButtonEnabled(2));
    EXPECT_FALSE(wizard.IsButtonEnabled(1));
    FinishRun();
    ASSERT_TRUE(wizard.RunState());
    EXPECT_TRUE(wizard.RunState()->IsFinished());
    EXPECT_EQ(doc->state, kSampleDone);
    EXPECT_EQ(samples.GetPortState(0), kPortDone);
    EXPECT_EQ(doc->log.size(), 2u);  // started, ended
    EXPECT_TRUE(wizard.IsButtonEnabled(0));
    EXPECT_TRUE(wizard.IsButtonEnabled(1));
    EXPECT_FALSE(wizard.IsButtonEnabled(2));
    // Again: the collected data goes and the same test runs once more.
    wizard.OnButton(0);
    EXPECT_EQ(doc->resets, 1);
    EXPECT_EQ(wizard.GetStateId(), 2);
    pair.Pump();
    // The peer's count adds up over the test, so 2 means one more start, not two.
    EXPECT_EQ(pair.peer.Count(CScrCommTransport::eExecuteScript), 2);
}

// The template itself is not run: a new file is named, filled by import from the template and then
// run. The operator's name replaces the template's description2, so "Operator" becomes "Kim".
TEST_F(WizardTest, UserDiagnosticMakesANewFileFromTheTemplateForTheRun) {
    auto templ = Script("diag.SVT", {"check"});
    templ->description2 = "Operator";
    templ->comment = "leak test";
    templ->count = 3;
    templ->yesNo = true;
    CServiceTestWizard wizard(kServiceUserDiag, ctx, true);
    wizard.Enter();
    auto* select = dynamic_cast<CServiceTestSelectSamplesState*>(wizard.GetState());
    ASSERT_NE(select, nullptr);
    EXPECT_FALSE(wizard.IsButtonEnabled(1));  // no template yet
    select->ChooseTemplate(templ->GetFileSpec());
    EXPECT_TRUE(wizard.IsButtonEnabled(1));
    EXPECT_EQ(select->GetComment().ToUtf8(), "leak test");
    EXPECT_FALSE(select->GetYesText().IsEmpty());
    // The name is fixed as soon as the template is chosen. It is read before the start and then
    // used to find the file the wizard made.
    const std::string run = select->GetRunFile().GetFullPath().ToUtf8();
    ASSERT_FALSE(run.empty());
    // The text is reached without a wizard or state object, so the value set here stays after this
    // test.
    CServiceTestSelectSamplesState::OperatorText() = CStr(u"Kim");
    wizard.OnButton(1);
    ASSERT_EQ(wizard.GetStateId(), 2);
    auto made = store.Get(run);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->imported, (std::vector<std::string>{Path("diag.SVT")}));
    EXPECT_EQ(made->description2, "Kim");
    EXPECT_EQ(wizard.GetSequence(), 1);
}

// The run writes into the chosen file, so an editor open on it is asked to close first: while
// the user keeps it open, nothing is sent and the choice stays.
TEST_F(WizardTest, AnEditorOnTheChosenFileClosesBeforeTheRunOrTheRunWaits) {
    auto doc = Script("e.SVT", {"one"});
    std::vector<std::string> asked;
    bool editorCloses = false;
    // Returning false means that the editor stays open. The lambda reads editorCloses by
    // reference, so the test can change the answer between two presses.
    ctx.closeSampleEditor = [&](const CFileSpec& file) {
        asked.push_back(file.GetFullPath().ToUtf8());
        return editorCloses;
    };
    CServiceTestWizard wizard(kServiceTest, ctx, true);
    ChooseAndStart(wizard, *doc);
    EXPECT_EQ(wizard.GetStateId(), 1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], doc->GetFileSpec().GetFullPath().ToUtf8());
    EXPECT_EQ(doc->saves, 0) << "the file is not written while its editor holds it";
    // Pumping first makes the zero count meaningful, since a script still waiting in the channel
    // would show up now.
    pair.Pump();
    EXPECT_EQ(pair.peer.Count(CScrCommTransport::eExecuteScript), 0);

    editorCloses = true;
    // The second press asks the editor again instead of remembering the first answer, hence two
    // entries in asked.
    wizard.OnButton(1);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(wizard.GetStateId(), 2);
    pair.Pump();
    EXPECT_EQ(pair.peer.Count(CScrCommTransport::eExecuteScript), 1);
    wizard.Leave();
}

// Each case breaks one condition: no steps, a script that is too large, or too many tables. All
// three must give a message, stay in state 1 and send nothing.
TEST_F(WizardTest, AScriptThatCannotRunStaysInTheChoice) {
    struct Case {
        std::vector<std::string> steps;
        bool full, tooMany;
        const char* shown;  // a fragment of the message
    };
    for (const Case& c : {Case{{}, false, false, "no steps"}, Case{{"x"}, true, false, "too large"},
                          Case{{"x"}, false, true, "128"}}) {
        // Emptied for each case, so that back() cannot be a message left by the case before.
        sink->m_asked.clear();
        auto doc = Script("c.SVT", c.steps);
        doc->full = c.full;
        doc->tooManyTables = c.tooMany;
        CServiceTestWizard wizard(kServiceTest, ctx, true);
        ChooseAndStart(wizard, *doc);
        EXPECT_EQ(wizard.GetStateId(), 1) << c.shown;
        ASSERT_FALSE(sink->m_asked.empty()) << c.shown;
        EXPECT_NE(sink->m_asked.back().text.ToUtf8().find(c.shown), std::string::npos)
            << sink->m_asked.back().text.ToUtf8();
        pair.Pump();
        EXPECT_EQ(pair.peer.Count(CScrCommTransport::eExecuteScript), 0);
        wizard.Leave();
    }
}

// With prompts off, a flagged file is passed over silently. Three due files therefore give two
// runs, a and then c.
TEST_F(WizardTest, ScheduledSeriesRunsEachDueFileSkipsFlaggedOnesAndEnds) {
    auto a = Script("a.SVT", {"one"});
    auto b = Script("b.SVT", {"one"});
    b->yesNo = true;  // skipped: no prompt
    auto c = Script("c.SVT", {"one"});
    CSchedDiagWizard wizard(ctx);
    wizard.SetDueList({a->GetFileSpec(), b->GetFileSpec(), c->GetFileSpec()});
    wizard.Enter();
    // A series has its files already, so Enter goes straight to the run in state 2 without the
    // choice in state 1.
    ASSERT_EQ(wizard.GetStateId(), 2);
    EXPECT_EQ(wizard.GetSamplesData()->GetFileSpec(0).GetFullPath().ToUtf8(), Path("a.SVT"));
    // Only the stop button is shown in a series.
    EXPECT_FALSE(wizard.IsButtonVisible(0));
    EXPECT_FALSE(wizard.IsButtonVisible(1));
    EXPECT_FALSE(wizard.IsButtonVisible(3));
    EXPECT_TRUE(wizard.IsButtonVisible(2));
    FinishRun();
    clock.Advance(100);  // the series goes on after the run's own handler
    ASSERT_EQ(wizard.GetStateId(), 2);
    EXPECT_EQ(wizard.GetSamplesData()->GetFileSpec(0).GetFullPath().ToUtf8(), Path("c.SVT"));
    EXPECT_EQ(b->state, 8);  // never run
    FinishRun();
    clock.Advance(100);
    // State -1 means that no due file is left and the series is over.
    EXPECT_EQ(wizard.GetStateId(), -1);
    EXPECT_EQ(a->state, kSampleDone);
    EXPECT_EQ(c->state, kSampleDone);
    pair.Pump();
    EXPECT_EQ(pair.peer.Count(CScrCommTransport::eExecuteScript), 2);
}

TEST_F(WizardTest, AnUnansweredOfferSkipsTheFileAndAnAcceptedOneRunsIt) {
    auto a = Script("a.SVT", {"one"});
    a->yesNo = true;
    auto b = Script("b.SVT", {"one"});
    b->yesNo = true;
    std::vector<std::string> offered;
    bool answer = false;
    // Takes the place of the modal dialog. For no answer it moves the clock by 15 * 60000 = 900000
    // ms, the full 15 minutes, and returns the result the prompt then holds.
    CSchedDiagState::SetPromptRunner([&](CSchedSkipOrRunDlg& prompt) {
        offered.push_back(prompt.Text().toStdString());
        if (answer) return static_cast<int>(QDialog::Accepted);
        clock.Advance(15 * 60000);  // nobody answers
        return prompt.result();
    });
    CSchedDiagWizard wizard(ctx);
    wizard.SetPromptEnabled(true);
    wizard.SetPromptMinutes(15);
    wizard.SetDueList({a->GetFileSpec(), b->GetFileSpec()});
    answer = false;
    // The runner answers at once, so both offers are over when Enter returns.
    wizard.Enter();
    // a was skipped after 15 minutes; b was offered too and skipped the same way: the end.
    EXPECT_EQ(offered.size(), 2u);
    EXPECT_NE(offered.front().find(Path("a.SVT")), std::string::npos);
    EXPECT_EQ(wizard.GetStateId(), -1);

    // The same wizard takes a new list after its series has ended, and b, which was skipped and
    // not run, can be offered again.
    wizard.SetDueList({b->GetFileSpec()});
    answer = true;
    wizard.Enter();
    EXPECT_EQ(wizard.GetStateId(), 2);
}

TEST_F(WizardTest, ACancelledRunEndsTheSeries) {
    auto a = Script("a.SVT", {"one"});
    auto b = Script("b.SVT", {"one"});
    CSchedDiagWizard wizard(ctx);
    wizard.SetDueList({a->GetFileSpec(), b->GetFileSpec()});
    wizard.Enter();
    ASSERT_NE(wizard.RunState(), nullptr);
    // Cancel only sends the request. The series ends when the instrument has reported state 4 and
    // then 0, and b is not started.
    wizard.RunState()->Cancel();
    pair.Pump();
    EXPECT_EQ(pair.peer.Count(CScrCommTransport::eCancel), 1);
    Status s;
    s.state = 1;
    pair.PushStatus(s);
    s.state = 4;
    pair.PushStatus(s);
    clock.Advance(2000);
    pair.Pump();
    s.state = 0;
    pair.PushStatus(s);
    // Covers in one step the 2000 ms after the unload and the 100 ms after which a series goes on.
    clock.Advance(2100);
    EXPECT_EQ(wizard.GetStateId(), -1);
    EXPECT_EQ(b->state, 8);
}

// The first wizard is destroyed in mid-run without Leave, as when the program ends. The next one
// resumes in its constructor, before any Enter, because the instrument still reports state 1.
TEST_F(WizardTest, ARunIsTakenUpAfterARestartOnlyWhileTheInstrumentStillRunsIt) {
    auto doc = Script("a.SVT", {"one", "two"});
    {
        CServiceTestWizard wizard(kServiceTest, ctx, true);
        ChooseAndStart(wizard, *doc);
        ASSERT_EQ(wizard.GetStateId(), 2);
        Status s;
        s.state = 1;
        s.tables = {{0, 2, 5}};
        pair.PushStatus(s);
    }  // the program ends during the run
    pair.Pump();
    // Taken after the pump, so it includes the first wizard's start; the resumed wizard must not
    // raise it.
    const int sent = pair.peer.Count(CScrCommTransport::eExecuteScript);
    {
        CServiceTestWizard wizard(kServiceTest, ctx, true);
        ASSERT_EQ(wizard.GetStateId(), 2);
        EXPECT_TRUE(wizard.IsRunning());
        ASSERT_NE(wizard.RunState(), nullptr);
        // The fetch goes on from the saved numbers; the script is not sent again.
        EXPECT_EQ(wizard.RunState()->Tables().Slot(0).newest, 2);
        pair.Pump();
        EXPECT_EQ(pair.peer.Count(CScrCommTransport::eExecuteScript), sent);
    }
    // With a default status the instrument runs nothing, so the saved run is not taken up and the
    // wizard stays in state 0, not yet entered.
    Status idle;
    pair.PushStatus(idle);
    CServiceTestWizard wizard(kServiceTest, ctx, true);
    EXPECT_EQ(wizard.GetStateId(), 0);
    EXPECT_FALSE(wizard.IsRunning());
}

// Works on the samples data alone, without a wizard. The first file is not in the store; the
// second is there but marked as broken, so opening it fails too.
TEST_F(WizardTest, AFileThatIsMissingOrBrokenLeavesThePortEmpty) {
    CServiceTestSamplesData samples(nullptr, 0);
    samples.OpenSample(0, CFileSpec(CStr::FromUtf8(Path("none.SVT"))), kSvcAccessEdit, true);
    EXPECT_FALSE(samples.HoldsSample(0));
    ASSERT_FALSE(sink->m_asked.empty());
    EXPECT_NE(sink->m_asked.back().text.ToUtf8().find("none.SVT"), std::string::npos);
    auto doc = Script("broken.SVT", {"x"});
    store.broken.push_back(Path("broken.SVT"));
    samples.OpenSample(0, doc->GetFileSpec(), kSvcAccessEdit, true);
    EXPECT_FALSE(samples.HoldsSample(0));
}

// Needs no fixture, just a profile file. A missing value reads as 0.5, and stored values come back
// held between 0.1 and 0.9: 0.05 gives 0.1, 0.95 gives 0.9 and 0.3 stays.
TEST(ServiceBodyPos, StoredShareIsReadWithinItsBounds) {
    QTemporaryDir folder;
    CProfileFile profile(CStr::FromUtf8(QDir(folder.path()).filePath("6573.ini").toStdString()));
    EXPECT_DOUBLE_EQ(ReadServiceBodyPos(profile), 0.5);  // missing
    for (const auto& [stored, read] :
         std::vector<std::pair<double, double>>{{0.05, 0.1}, {0.95, 0.9}, {0.3, 0.3}}) {
        ASSERT_TRUE(WriteServiceBodyPos(profile, stored));
        EXPECT_DOUBLE_EQ(ReadServiceBodyPos(profile), read) << stored;
    }
}
