// The start-analysis wizard: its tables per mode, a run from sample choice to review, the saved
// record and the resume after a restart of the program.
#include "desktop/control/analysis_wizard.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include <filesystem>
#include <fstream>

#include "control_test_support.h"
#include "desktop/control/busy_cursor.h"
#include "desktop/control/sample_selection.h"
#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_system.h"
#include "desktop/instrument/tests/fake_menu_host.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/report/report_batch.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_options.h"
#include "desktop/sample/sample_id_control.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_parts.h"

using namespace ctest;

namespace {

using Row = CWizzardHandler::STransition;

// Messages shown while the object lives reach a scripted sink through the application log.
class SeenMessages {
public:
    // The log is shut down before the program path changes and opened again after both the path
    // and the sink are in place. Messages logged from then on belong to the scratch folder's
    // program name and reach this object's sink.
    explicit SeenMessages(const ScratchDir& dir) {
        m_oldProgram = GetProgramFilePath();
        CLogger::Instance().Shutdown();
        SetProgramFilePath(CStr::FromUtf8(dir.File("6573")));
        SetMessageSink(sink);
        EXPECT_TRUE(CLogMessage::OpenLog());
    }
    // Undoes the constructor: the log closes first, while the sink and the scratch path still
    // stand, then both are taken back. The log is left closed, so a later user has to open it
    // again.
    ~SeenMessages() {
        CLogger::Instance().Shutdown();
        SetMessageSink(nullptr);
        SetProgramFilePath(m_oldProgram);
    }
    SeenMessages(const SeenMessages&) = delete;
    SeenMessages& operator=(const SeenMessages&) = delete;

    // The default initialiser runs before the constructor's body, so the sink already exists when
    // the body hands it to SetMessageSink.
    std::shared_ptr<CScriptedMessageSink> sink = std::make_shared<CScriptedMessageSink>();

private:
    CStr m_oldProgram;
};

// Fixture with one sample file, one idle analyzer status and a list of the requests sent. The
// contexts it hands out point into its members, so a wizard must not outlive the test body. Tests
// that loop over cases share the members and therefore reset the status, the request log and the
// errors themselves.
class WizardTest : public ::testing::Test {
protected:
    WizardTest() : status(OperState(0, 0), nullptr) {
        // A test that ends while its analysis runs leaves the restart registration held, as a
        // program that ends then does: each test starts without it.
        while (IsRunOnceHeld()) ReleaseRunOnce();
        // These settings are program-wide, so they are put back to their defaults here rather than
        // inherited from a test that ran earlier.
        SCollectedDataSettings::Set(SCollectedDataSettings{});
        RegisterSampleParts();
        {
            // The block ends the exclusive hold on the new file before StoreConditions below works
            // on that same file by its name.
            CGasAdsSample s(&manager, dir.FileSpecOf("w.smp"), kAccessExclusive);
            EXPECT_NE(s.Create(CFileSpec()), 0);
        }
        CGasAdsAnalysisCond cond;
        // From 0.05 to 0.15 in steps of 0.05 gives three target pressures: 0.05, 0.10 and 0.15.
        // Tests below rely on the count of 3, so changing this segment changes their expected
        // values.
        cond.PressureTable.AppendSegment(0.05, 0.15, 0.05);
        EXPECT_TRUE(StoreConditions(dir.FileSpecOf("w.smp"), cond));
    }
    // Every call names the same settings file. A second wizard built in the same test therefore
    // reads what the first one saved, which is how the restart tests imitate a new start of the
    // program.
    CAnalysisWizardNormal::SContext Context() {
        CAnalysisWizardNormal::SContext c;
        c.hub = &manager;
        c.settingsFile = dir.File("unit1.set");
        c.links.status = &status;
        c.links.requests = &requests;
        c.links.analyzer = &analyzer;
        c.showError = [this](const CStr& text) { errors.push_back(text.ToUtf8()); };
        // The analyst lets a run replace the points of the run before on the same sample.
        c.askYesNo = [](unsigned id) { return id == NStartCheck::kReplacesIsotherm; };
        return c;
    }
    // Chooses the sample on page 1 and goes on.
    void StartRun(CAnalysisWizardNormal& w) {
        // Needs a wizard that has not been entered yet. A failed ASSERT leaves this helper but not
        // the calling test, so callers check the state themselves afterwards: 2 means the run
        // started, 1 means the page was kept.
        w.Enter();
        ASSERT_EQ(w.GetStateId(), 1);
        w.Samples().SetFileSpec(0, dir.FileSpecOf("w.smp"));
        ASSERT_TRUE(w.Samples().ReloadSample(0, kAccessExclusive));
        w.OnButton(1);
    }

    // Runs a started analysis of three points to its end.
    void FinishRun(CAnalysisWizardNormal& w) {
        // The order matters: the status first reports the run, then the points arrive, then (2, 3)
        // makes the wizard send "done", and (0, 0) takes it out of state 2. In normal mode it then
        // stands in state 3, in quick start back in state 1.
        status.Update(OperState(1, 3));
        ASSERT_NE(w.RunState(), nullptr);
        w.RunState()->RcvAnalysisData(
            AnalysisData({{40, 5, 760, 1}, {80, 8, 760, 2}, {120, 9, 760, 3}}));
        status.Update(OperState(2, 3));
        status.Update(OperState(0, 0));
    }

    // Declared first, so it is destroyed last: the file manager and the other members are gone
    // before the scratch folder is.
    ScratchDir dir;
    CFileManager manager{CStr::FromUtf8("6573")};
    CStatusSource status;
    FakeRequests requests;
    SAnalyzerProfile analyzer;
    // Filled by the showError callback of Context(). It keeps growing over the wizards of one
    // test, so a test that counts errors per case has to clear it before each case.
    std::vector<std::string> errors;
};

TEST_F(WizardTest, TheTablesOfTheModes) {
    // A row reads state, button, next state: {1, 1, 2} is the start button on page 1 leading to
    // the run. A next state of 0 ends the wizard, whose state then reads -1. In quick start no row
    // leads to state 3, so both ways out of a run other than button 3 also return to page 1.
    const std::vector<Row> quick = {{0, 0, 1}, {1, 3, 0}, {1, 1, 2},
                                    {2, 3, 1}, {2, 1, 1}, {2, 2, 1}};
    // Here buttons 1 and 2 in state 2 lead on to the review, state 3. From there button 1 returns
    // to the choice of samples and button 3 ends the wizard.
    const std::vector<Row> others = {{0, 0, 1}, {1, 3, 0}, {1, 1, 2}, {2, 3, 1},
                                     {2, 2, 3}, {2, 1, 3}, {3, 1, 1}, {3, 3, 0}};
    for (int32_t mode : {0, 1, 2, 3}) {
        CAnalysisWizardNormal w(mode, Context());
        EXPECT_EQ(w.GetTable(), mode == kModeQuickStart ? quick : others) << "mode " << mode;
        // Building a wizard does not open its page: with no saved run to resume it stays in state
        // 0 until Enter is called.
        EXPECT_EQ(w.GetStateId(), 0);
        EXPECT_FALSE(w.IsActive());
    }
    EXPECT_EQ(AnalysisModeInfo(kModeReference).subsetId, 1084);
    EXPECT_STREQ(AnalysisModeInfo(kModeQuickStart).windowName, "QuickStartWindow");
}

TEST_F(WizardTest, ARunGoesFromTheSampleToTheReviewOrBackToTheChoice) {
    for (int32_t mode : {kModeNormal, kModeQuickStart}) {
        SCOPED_TRACE(mode);
        // Both passes share the fixture's request log. Without clearing it, the second pass would
        // still hold the first one's entries and the comparison with a single "start" would fail.
        requests.log.clear();
        status.Update(OperState(0, 0));
        CAnalysisWizardNormal w(mode, Context());
        // The button view is created before the run so that it follows the change of state: the
        // start button disappears and the cancel button becomes usable.
        auto bar = w.CreateButtonView();
        StartRun(w);
        ASSERT_EQ(w.GetStateId(), 2) << (errors.empty() ? "" : errors.back());
        EXPECT_TRUE(w.IsRunning());
        EXPECT_EQ(requests.log, std::vector<std::string>{"start"});
        // Only the low 16 bits of the value at offset 108 are compared. They are 3, as many as the
        // target pressures 0.05, 0.10 and 0.15 stored by the fixture.
        EXPECT_EQ(w.StartRecord().U32At(108) & 0xFFFF, 3u);
        EXPECT_FALSE(bar->Button(1).shown);
        EXPECT_TRUE(bar->Button(2).enabled) << "the cancel button while running";
        status.Update(OperState(1, 3));
        ASSERT_NE(w.RunState(), nullptr);
        w.RunState()->RcvAnalysisData(
            AnalysisData({{40, 5, 760, 1}, {80, 8, 760, 2}, {120, 9, 760, 3}}));
        status.Update(OperState(2, 3));
        EXPECT_EQ(requests.log.back(), "done");
        status.Update(OperState(0, 0));
        EXPECT_EQ(w.GetStateId(), mode == kModeQuickStart ? 1 : 3);
    }
}

// A second run on the same sample, its isotherm replaced as the analyst agreed: the run's first
// point is the sample's first and only point, not dropped behind the three of the run before.
TEST_F(WizardTest, ARerunStartsTheSamplesPointsAfresh) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        status.Update(OperState(0, 0));
        CAnalysisWizardNormal w(kModeNormal, Context());
        StartRun(w);
        ASSERT_EQ(w.GetStateId(), 2) << (errors.empty() ? "" : errors.back());
        // The first pass fills the sample with the three points 40, 80 and 120 and closes the
        // wizard. The second pass then has old points to replace, which the context's askYesNo
        // agrees to.
        if (run == 0) {
            FinishRun(w);
            w.OnButton(3);
            continue;
        }
        status.Update(OperState(1, 1));
        ASSERT_NE(w.RunState(), nullptr);
        w.RunState()->RcvAnalysisData(AnalysisData({{55, 4, 760, 1}}));
        auto sample = w.Samples().GetSample(0);
        ASSERT_NE(sample, nullptr);
        CGasAdsCollectedData* cd = sample->GetCollectedData();
        ASSERT_NE(cd, nullptr);
        ASSERT_EQ(cd->GetPointCount(), 1);
        // The first number of the received row is the pressure, so {55, 4, 760, 1} must put 55
        // into the first row. Had the old isotherm stayed, the row would read 40 and the count
        // would not be 1.
        EXPECT_FLOAT_EQ(static_cast<float>(cd->GetPressureTable().Row(0).ValueAt(0)), 55.0f);
        status.Update(OperState(3, 1));
        status.Update(OperState(0, 0));
    }
}

// Closing the program asks about a running analysis (the restart registration is held) only while
// the analysis runs: not while its samples are chosen, not once it has ended and shows its review,
// and the window's end gives back nothing it does not hold.
TEST_F(WizardTest, TheRestartRegistrationIsHeldWhileTheAnalysisRunsOnly) {
    ASSERT_FALSE(IsRunOnceHeld());
    {
        CAnalysisWizardNormal w(kModeNormal, Context());
        auto bar = w.CreateButtonView();
        w.Enter();
        EXPECT_FALSE(IsRunOnceHeld()) << "choosing the samples";
        w.Samples().SetFileSpec(0, dir.FileSpecOf("w.smp"));
        ASSERT_TRUE(w.Samples().ReloadSample(0, kAccessExclusive));
        w.OnButton(1);
        ASSERT_EQ(w.GetStateId(), 2);
        EXPECT_TRUE(IsRunOnceHeld()) << "running";
        // The hold taken when the run started is given back by the time the review shows, before
        // the window itself ends.
        FinishRun(w);
        ASSERT_EQ(w.GetStateId(), 3);
        EXPECT_FALSE(IsRunOnceHeld()) << "the review of a finished analysis";
        // Another holder (a calibration of another analyzer) keeps its hold when the window ends.
        AcquireRunOnce();
        w.OnButton(3);
        EXPECT_TRUE(IsRunOnceHeld());
        // A single release empties the registration. This shows that closing the window left
        // exactly the other holder's one hold, neither dropping it nor adding another.
        ReleaseRunOnce();
        EXPECT_FALSE(IsRunOnceHeld());
    }
    // A run picked up after a restart holds the registration again.
    {
        // This wizard is destroyed in the middle of its run, which leaves both the hold and the
        // saved run behind. The status stays at (1, 1), so the next wizard finds an analyzer that
        // is still busy.
        CAnalysisWizardNormal w(kModeNormal, Context());
        StartRun(w);
        ASSERT_EQ(w.GetStateId(), 2);
        status.Update(OperState(1, 1));
    }
    ReleaseRunOnce();  // the first program's hold went with it
    ASSERT_FALSE(IsRunOnceHeld());
    // The resume happens during construction: state 2 is reached without Enter, and the
    // registration is taken again at the same time.
    CAnalysisWizardNormal again(kModeNormal, Context());
    ASSERT_EQ(again.GetStateId(), 2);
    EXPECT_TRUE(IsRunOnceHeld());
    FinishRun(again);
    EXPECT_FALSE(IsRunOnceHeld());
}

TEST_F(WizardTest, TheCalibrationCheckRunsAtTheStartOfEveryAnalysis) {
    auto c = Context();
    int checks = 0;
    c.checkCalibration = [&] { ++checks; };
    // One wizard serves both runs. Quick start returns to page 1 after a run, so the second run
    // begins there without Enter, and the sample is chosen again by hand because StartRun would
    // enter the wizard a second time.
    CAnalysisWizardNormal w(kModeQuickStart, c);
    for (int run = 1; run <= 2; ++run) {
        status.Update(OperState(0, 0));
        if (run == 1) {
            StartRun(w);
        } else {
            w.Samples().SetFileSpec(0, dir.FileSpecOf("w.smp"));
            ASSERT_TRUE(w.Samples().ReloadSample(0, kAccessExclusive));
            w.OnButton(1);
        }
        ASSERT_EQ(w.GetStateId(), 2);
        EXPECT_EQ(checks, run);
        // This run ends through (3, 0) with no points received. In quick start that also leads
        // back to page 1 once the analyzer is idle.
        status.Update(OperState(3, 0));
        status.Update(OperState(0, 0));
        ASSERT_EQ(w.GetStateId(), 1) << "quick start goes back to the page";
    }
}

TEST_F(WizardTest, WithoutItsOwnCheckTheStartRunsTheOneRegisteredForTheAnalyzer) {
    CProfileFile profile(CStr::FromUtf8(dir.File("6573.ini")));
    // Two configurations over the same profile differ in their number. The registered checks are
    // kept per configuration object, so starting with the first must run the first one's check and
    // leave the second's count at 0.
    CInstConfigBase config(1, profile, dir.Path(), "6573");
    CInstConfigBase other(2, profile, dir.Path(), "6573");
    int checks = 0, others = 0;
    SetCalibrationCheck(&config, [&checks] { ++checks; });
    SetCalibrationCheck(&other, [&others] { ++others; });
    // Context() sets no checkCalibration, so the start has to fall back on the check registered
    // for the configuration given here.
    auto c = Context();
    c.config = &config;
    {
        CAnalysisWizardNormal w(kModeNormal, c);
        StartRun(w);
        ASSERT_EQ(w.GetStateId(), 2);
    }
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(others, 0) << "another analyzer's check";
    // An empty function removes a registration. Both lambdas refer to counters local to this test,
    // so they have to go before it ends. Running the removed check afterwards does nothing and the
    // count stays at 1.
    SetCalibrationCheck(&config, {});
    SetCalibrationCheck(&other, {});
    RunCalibrationCheck(&config);
    EXPECT_EQ(checks, 1) << "removed";
}

TEST_F(WizardTest, ASampleThatCannotStartKeepsThePage) {
    CAnalysisWizardNormal w(kModeNormal, Context());
    w.Enter();
    w.OnButton(1);  // no sample chosen
    EXPECT_EQ(w.GetStateId(), 1);
    // The refusal shows one message and sends no request, and the wizard stays on page 1 where the
    // choice can be corrected.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(requests.log.empty());
    w.OnButton(3);
    EXPECT_EQ(w.GetStateId(), -1) << "button 3 on the page ends the wizard";
}

TEST_F(WizardTest, ARunWhoseSampleIsGoneGoesBackToTheChoiceWithANote) {
    // This note goes through the application log and not through the context's showError, so it is
    // looked for in the sink. The object is created before the wizards and thus outlives them.
    SeenMessages seen(dir);
    auto c = Context();
    // The file goes between the start check and the run (another program moved it away).
    c.checkCalibration = [this] { std::filesystem::remove(dir.File("w.smp")); };
    CAnalysisWizardNormal w(kModeNormal, c);
    auto bar = w.CreateButtonView();
    StartRun(w);
    EXPECT_EQ(w.GetStateId(), 1) << "back on the page";
    EXPECT_FALSE(w.IsRunning());
    EXPECT_TRUE(bar->Button(1).shown && bar->Button(1).enabled) << "the start button again";
    EXPECT_EQ(requests.Count("start"), 0) << "nothing went to the analyzer";
    ASSERT_EQ(seen.sink->m_asked.size(), 1u);
    EXPECT_NE(seen.sink->m_asked[0].text.ToUtf8().find(dir.File("w.smp")), std::string::npos)
        << seen.sink->m_asked[0].text.ToUtf8();
    // What the settings file keeps is the page, not a run to pick up after a restart.
    CAnalysisWizardNormal again(kModeNormal, Context());
    EXPECT_NE(again.GetStateId(), 2);
}

TEST_F(WizardTest, TheEndOfARunSendsTheReportsWhereTheDestinationsSay) {
    // One options object answers for whatever sample is asked about. The services get only its
    // address, so it must live as long as they do.
    CReportOptionsBase options;
    CReportBatchServices reports(manager);
    reports.optionsOf = [&options](CGasAdsSample&) { return &options; };
    int shown = 0;
    reports.show = [&shown](std::unique_ptr<CReportModel> m) { shown += m != nullptr; };
    struct SCase {
        bool first, second;
    };
    // Each switch on with the other off: each destination follows its own switch.
    for (SCase c : {SCase{true, false}, SCase{false, true}}) {
        SCOPED_TRACE(testing::Message() << c.first << c.second);
        shown = 0;
        // The scratch folder is shared by both passes. Removing an earlier report makes the check
        // for w.rep speak for this pass alone; removing a file that is not there is no error.
        std::filesystem::remove(dir.File("w.rep"));
        status.Update(OperState(0, 0));
        std::vector<std::string> opened;
        auto ctx = Context();
        ctx.reports.reports = &reports;
        ctx.reports.openSample = [&opened](const CFileSpec& f) {
            opened.push_back(f.GetFileName().ToUtf8());
        };
        CAnalysisWizardNormal w(kModeNormal, ctx);
        // The first into the scratch folder as a report file named after the sample; the
        // second to the screen.
        w.m_ReportDest1.CReportDestInit(CReportDest::kFile, dir.FileSpecOf("*.RPT"), c.first, 1,
                                        CReportDest::kReportFile, false);
        // The second destination's switch is the last argument, with the third left false, while
        // the first destination takes its switch as the third argument. Swapping the two positions
        // would leave a destination off without any error.
        w.m_ReportDest2.CReportDestInit(CReportDest::kScreen, CFileSpec(), false, 1,
                                        CReportDest::kReportFile, c.second);
        StartRun(w);
        ASSERT_EQ(w.GetStateId(), 2);
        FinishRun(w);
        ASSERT_EQ(w.GetStateId(), 3);
        // The pattern *.RPT in the scratch folder becomes w.rep: the sample's stem with the
        // extension of the report format. openSample is called once with the sample when the first
        // destination is on, and not for the screen alone.
        EXPECT_EQ(std::filesystem::exists(dir.File("w.rep")), c.first);
        EXPECT_EQ(opened, c.first ? std::vector<std::string>{"w.smp"} : std::vector<std::string>{});
        EXPECT_EQ(shown, c.second ? 1 : 0);
        w.OnButton(3);
    }
}

TEST(RunReports, AFileDestinationNamesTheReportsAfterTheSampleUnlessItNamesItsOwn) {
    struct SCase {
        const char* destFile;
        uint16_t format;
        const char* expected;
    };
    // A wildcard or a bare folder takes the sample's stem, so s1.smp gives s1. A name of its own
    // is kept, but the extension follows the format in each case: mine.rep sent as XML becomes
    // mine.xml.
    const SCase cases[] = {
        {"/r/*.RPT", CReportDest::kReportFile, "/r/s1.rep"},
        {"/r/*.RPT", CReportDest::kPdf, "/r/s1.pdf"},
        {"/r/", CReportDest::kXml, "/r/s1.xml"},
        {"/r/mine.rep", CReportDest::kXml, "/r/mine.xml"},
    };
    for (const SCase& c : cases) {
        CReportDest dest;
        dest.CReportDestInit(CReportDest::kFile, CFileSpec(CStr::FromUtf8(c.destFile)), true, 1,
                             c.format, false);
        EXPECT_EQ(
            RunReportFile(dest, CFileSpec(CStr::FromUtf8("/data/s1.smp"))).GetFullPath().ToUtf8(),
            c.expected)
            << c.destFile;
    }
}

TEST_F(WizardTest, AReportFileThatCannotBeWrittenIsReported) {
    CReportOptionsBase options;
    CReportBatchServices reports(manager);
    reports.optionsOf = [&options](CGasAdsSample&) { return &options; };
    SRunReports how;
    how.reports = &reports;
    std::vector<std::string> warned;
    how.warn = [&warned](const CStr& text) { warned.push_back(text.ToUtf8()); };
    CReportDest dest;
    // The folder "missing" is never created, so writing the report must fail. The one warning has
    // to carry the full path, with the pattern already resolved to w.rep.
    dest.CReportDestInit(CReportDest::kFile, dir.FileSpecOf("missing/*.RPT"), true, 1,
                         CReportDest::kReportFile, false);
    DeliverRunReports(dir.FileSpecOf("w.smp"), dest, how);
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_NE(warned[0].find(dir.File("missing/w.rep")), std::string::npos) << warned[0];
}

TEST_F(WizardTest, ARunningAnalysisIsPickedUpAfterARestart) {
    {
        CAnalysisWizardNormal w(kModeNormal, Context());
        StartRun(w);
        ASSERT_EQ(w.GetStateId(), 2);
        status.Update(OperState(1, 1));
        w.RunState()->RcvAnalysisData(AnalysisData({{40, 5, 760, 1}}));
        // The program ends here with the analysis running.
    }
    // The analyzer went on by itself while the program was away. The request log is cleared so
    // that it shows just what the new wizard sends: "data" to fetch the points, and no second
    // "start".
    status.Update(OperState(1, 2));
    requests.log.clear();
    CAnalysisWizardNormal again(kModeNormal, Context());
    ASSERT_EQ(again.GetStateId(), 2);
    EXPECT_TRUE(again.IsActive());
    EXPECT_EQ(requests.log, std::vector<std::string>{"data"});
    ASSERT_NE(again.RunState(), nullptr);
    // The answer is 3, the target pressures of the sample's table, although one point had arrived
    // before the program ended.
    EXPECT_EQ(again.RunState()->GetAdsorptionCount(), 3);
    EXPECT_EQ(again.RunState()->GetPreviousSampleState(), kStateNoData)
        << "the state the sample had before the run";

    // A restart after the analyzer went idle does not pick the run up.
    status.Update(OperState(0, 0));
    CAnalysisWizardNormal idle(kModeNormal, Context());
    EXPECT_EQ(idle.GetStateId(), 0);
}

TEST_F(WizardTest, ASettingsFileThatCannotBeWrittenIsReported) {
    auto c = Context();
    // The folder does not exist, so the file cannot be created. SaveFailed tells this right after
    // construction, before the wizard is entered.
    c.settingsFile = dir.File("missing/unit1.set");
    CAnalysisWizardNormal w(kModeNormal, c);
    EXPECT_TRUE(w.SaveFailed());
    CAnalysisWizardNormal ok(kModeNormal, Context());
    EXPECT_FALSE(ok.SaveFailed());
}

TEST_F(WizardTest, BlankSampleNumbersSkipFilesThatExist) {
    CAnalysisWizardNormal w(kModeBlank, Context());
    // The number tried first is the counter plus one, so 4 gives 0000005. While that name is free
    // the counter stays at 4; once the file exists the search goes on to 0000006 and the counter
    // moves to 6.
    w.m_uiBackupCounter = 4;
    EXPECT_EQ(w.NextBlankSpec(dir.Path()).GetFileName().ToUtf8(), "BK1-0000005.smp");
    EXPECT_EQ(w.m_uiBackupCounter, 4);
    { std::ofstream(dir.File("BK1-0000005.smp")) << "x"; }
    EXPECT_EQ(w.NextBlankSpec(dir.Path()).GetFileName().ToUtf8(), "BK1-0000006.smp");
    EXPECT_EQ(w.m_uiBackupCounter, 6);
}

TEST_F(WizardTest, AnEditorOpenOnTheSampleClosesBeforeTheStartOrKeepsThePage) {
    struct SCase {
        bool editorCloses;
        int16_t state;  // where the start button leads
    };
    for (SCase c : {SCase{false, 1}, SCase{true, 2}}) {
        SCOPED_TRACE(c.editorCloses);
        status.Update(OperState(0, 0));
        requests.log.clear();
        auto ctx = Context();
        std::vector<std::string> asked;
        int checks = 0;
        // Called with the full path of the chosen sample. Answering false keeps page 1 without an
        // error message; answering true lets the start go on to its checks.
        ctx.closeSampleEditor = [&](const CFileSpec& f) {
            asked.push_back(f.GetFullPath().ToUtf8());
            return c.editorCloses;
        };
        ctx.checkCalibration = [&checks] { ++checks; };
        CAnalysisWizardNormal w(kModeNormal, ctx);
        StartRun(w);
        EXPECT_EQ(asked, std::vector<std::string>{dir.File("w.smp")});
        EXPECT_EQ(w.GetStateId(), c.state);
        // A refusing editor stops the start before the sample is checked or anything is sent.
        EXPECT_EQ(checks, c.editorCloses ? 1 : 0);
        EXPECT_EQ(requests.Count("start"), c.editorCloses ? 1 : 0);
        EXPECT_TRUE(errors.empty());
    }
}

// The program's option flags as the main window answers them (the account option, key 8);
// the shared host does the rest.
class AccountFlagHost : public instrtest::CFakeInstrumentMenuHost {
public:
    // Only key 8 follows the flag; every other key reads as not set.
    bool IsOptionKeySet(int index) const override { return accountFlag && index == 8; }
    bool accountFlag = false;
};

TEST_F(WizardTest, TheAccountFlagHasTheUserConfirmTheLoginAndNamesTheAnalyst) {
    struct SCase {
        const char* what;
        bool flag;
        bool hasPrompt;
        bool confirmed;
        int prompts;          // times the login prompt was shown
        int16_t state;        // after the start button
        size_t errors;        // shown by the wizard
        const char* analyst;  // the sample's operator line afterwards
    };
    // With the flag set, a login that is not confirmed keeps page 1. Cancelling the prompt adds no
    // message of the wizard's own, whereas having no prompt at all is shown as an error.
    const SCase cases[] = {
        {"flag clear: no prompt", false, true, true, 0, 2, 0, ""},
        {"confirmed", true, true, true, 1, 2, 0, "Marie Curie"},
        {"cancelled", true, true, false, 1, 1, 0, ""},
        {"no prompt to confirm with", true, false, false, 0, 1, 1, ""},
    };
    AccountFlagHost host;
    // The host is registered by its address and lives in this test, so the registration is taken
    // back at the end.
    SetInstrumentHost(&host);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        status.Update(OperState(0, 0));
        errors.clear();
        requests.log.clear();
        {
            // The sample file lasts over all the cases. Its operator line is emptied first, or the
            // name saved by the confirmed case would still be there when the cancelled one is
            // checked.
            CGasAdsSample s(&manager, dir.FileSpecOf("w.smp"), kAccessExclusive);
            ASSERT_NE(s.GetPart(kSubsetSampleInformation), nullptr);
            s.SetDescription2(CStr());
            ASSERT_NE(s.Create(CFileSpec()), 0);
        }
        host.accountFlag = c.flag;
        auto ctx = Context();
        int prompts = 0;
        if (c.hasPrompt)
            ctx.confirmLogin = [&](CStr& analyst) {
                ++prompts;
                // The name is filled in even when the prompt then answers false. The cancelled
                // case thus also shows that a name from an unconfirmed login does not reach the
                // file.
                analyst = CStr(u"Marie Curie");
                return c.confirmed;
            };
        {
            CAnalysisWizardNormal w(kModeNormal, ctx);
            StartRun(w);
            EXPECT_EQ(prompts, c.prompts);
            EXPECT_EQ(w.GetStateId(), c.state);
            EXPECT_EQ(errors.size(), c.errors);
            EXPECT_EQ(requests.Count("start"), c.state == 2 ? 1 : 0);
            if (c.state == 2) status.Update(OperState(3, 0));
        }
        // The wizard is gone by now, so the sample is opened afresh and the line is read from the
        // file rather than from the wizard's own copy.
        CGasAdsSample s(&manager, dir.FileSpecOf("w.smp"), kAccessSharedRead);
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(s.GetPart(kSubsetSampleInformation));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetDescription(2).ToUtf8(), c.analyst) << "as saved in the file";
    }
    SetInstrumentHost(nullptr);
}

TEST_F(WizardTest, APrinterDestinationSendsTheSamplesReportsToThePrinter) {
    CReportOptionsBase options;
    CReportBatchServices reports(manager);
    reports.optionsOf = [&options](CGasAdsSample&) { return &options; };
    int shown = 0;
    reports.show = [&shown](std::unique_ptr<CReportModel>) { ++shown; };
    CReportDest printer;
    printer.CReportDestInit(CReportDest::kPrinter, CFileSpec(), true, 3, CReportDest::kReportFile,
                            false);
    SRunReports how;
    how.reports = &reports;
    struct SSent {
        bool model;
        int kind;
        int copies;
        std::string document;
    };
    std::vector<SSent> sent;
    // Stands in for the printer and notes what it was given: whether there was a model, the kind
    // of destination, the number of copies and the sample file as the document.
    how.sendToDestination = [&sent](std::shared_ptr<CReportModel> m, const CReportDest& d,
                                    const CFileSpec& doc) {
        sent.push_back({m != nullptr, d.kind, d.copies, doc.GetFullPath().ToUtf8()});
    };
    DeliverRunReports(dir.FileSpecOf("w.smp"), printer, how);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].model);
    EXPECT_EQ(sent[0].kind, CReportDest::kPrinter);
    EXPECT_EQ(sent[0].copies, 3);
    EXPECT_EQ(sent[0].document, dir.File("w.smp"));
    EXPECT_EQ(shown, 0) << "not on the screen";

    // The screen still goes to the viewer, not to the printer.
    CReportDest screen;
    screen.CReportDestInit(CReportDest::kScreen, CFileSpec(), true, 1, CReportDest::kReportFile,
                           false);
    DeliverRunReports(dir.FileSpecOf("w.smp"), screen, how);
    // The count is still the one from the printer delivery, so the screen delivery went to the
    // show callback alone.
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(shown, 1);
}

}  // namespace

TEST_F(WizardTest, QuickStartAndBlankWindowsMakeTheirOwnSampleNeverOverAnEarlierOne) {
    namespace fs = std::filesystem;
    fs::create_directories(dir.File("quick"));
    auto context = Context();
    context.sampleFolder = dir.File("quick");
    // Unlike the quick-start folder this one is not created here, yet the blank samples are
    // expected in it further down: the blank window makes its folder when needed.
    context.blankFolder = dir.File("blank");
    std::vector<std::string> made;
    for (int run = 0; run < 2; ++run) {
        CAnalysisWizardNormal w(kModeQuickStart, context);
        w.Enter();
        ASSERT_EQ(w.GetStateId(), 1);
        auto sample = w.Samples().GetSample(0);
        ASSERT_NE(sample, nullptr) << "run " << run;
        const std::string path = w.Samples().GetFileSpec(0).GetFullPath().ToUtf8();
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means that the path begins with the quick-start folder.
        EXPECT_EQ(path.rfind(dir.File("quick"), 0), 0u) << path;
        EXPECT_TRUE(fs::exists(path));
        made.push_back(path);
        w.OnButton(3);
    }
    EXPECT_NE(made[0], made[1]) << "the second quick start takes a new file";

    // Each pass is a new wizard, and the numbering goes on from one to the next. The sample's
    // description is the same text as the stem of its file.
    for (const char* name : {"BK1-0000001", "BK1-0000002"}) {
        CAnalysisWizardNormal w(kModeBlank, context);
        w.Enter();
        auto sample = w.Samples().GetSample(0);
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(w.Samples().GetFileSpec(0).GetStem().ToUtf8(), name);
        EXPECT_EQ(sample->GetSampleDescription().ToUtf8(), name);
        EXPECT_TRUE(fs::exists(dir.File("blank/") + name + ".smp"));
        w.OnButton(3);
    }

    // A missing quick-start folder leaves the port empty; the page still opens.
    context.sampleFolder = dir.File("none");
    CAnalysisWizardNormal w(kModeQuickStart, context);
    w.Enter();
    EXPECT_EQ(w.GetStateId(), 1);
    EXPECT_EQ(w.Samples().GetSample(0), nullptr);
}

namespace {

// The program's default sample, which names and sets up new samples.
class DefaultSampleHost : public CFileSubsystemHost {
public:
    explicit DefaultSampleHost(const std::string& folder)
        : folder(folder), settings(CStr::FromUtf8(folder + "/6573.ini")) {}
    CProfileFile& GetSettings() override { return settings; }
    CStr GetProgramFolder() override { return CStr::FromUtf8(folder + "/"); }
    CStr GetDefaultSampleSpec() override { return CStr::FromUtf8(folder + "/default.smp"); }
    CCoordSubset* CreateDefaultDocument(CFileManager& fm, const CFileSpec& fileSpec,
                                        int32_t mode) override {
        return new CGasAdsDefaultSample(&fm, fileSpec, mode);
    }
    std::string folder;
    CProfileFile settings;
};

TEST(QuickStartSample, IsNamedAndSetUpByTheDefaultSample) {
    ScratchDir dir;
    SCollectedDataSettings::Set(SCollectedDataSettings{});
    RegisterSampleParts();
    std::filesystem::create_directories(dir.File("data"));
    std::filesystem::create_directories(dir.File("quick"));
    DefaultSampleHost host(dir.Path());
    // Declared after the host whose address it takes, so it is destroyed before it. The directory
    // table is built before the default documents are loaded, and only then can the default sample
    // be asked for.
    CFileSubsystem files(CStr::FromUtf8("6573"), &host);
    files.BuildDirectoryTable();
    ASSERT_TRUE(files.LoadDefaultDocuments());
    auto* def = dynamic_cast<CGasAdsSample*>(files.GetDefaultDocument(kSubsetSample));
    ASSERT_NE(def, nullptr);
    auto* ids = dynamic_cast<NewSampleIDControl*>(def->GetPart(kSubsetSampleIdControl));
    ASSERT_NE(ids, nullptr);
    // The three tildes stand for the sequence number padded with zeros, so 7 gives Q-007 and the
    // next sample is Q-008. The $ in the description below is replaced by that name, giving "quick
    // Q-007".
    ids->SetIdTemplate(CStr(u"Q-~~~"));
    ids->Sequence = 7;
    dynamic_cast<CGasAdsSmpInfo*>(def->GetPart(kSubsetSampleInformation))
        ->SetDescription(1, CStr(u"quick $"));
    CGasAdsAnalysisCond cond;
    cond.PressureTable.AppendSegment(0.05, 0.25, 0.05);
    ASSERT_TRUE(WriteSampleConditions(*def, cond));
    ASSERT_NE(def->Create(CFileSpec()), 0);

    CStatusSource status(OperState(0, 0), nullptr);
    FakeRequests requests;
    CAnalysisWizardNormal::SContext c;
    c.hub = &files.GetFileManager();
    c.settingsFile = dir.File("unit1.set");
    c.links.status = &status;
    c.links.requests = &requests;
    c.sampleFolder = dir.File("quick");
    for (const char* stem : {"Q-007", "Q-008"}) {
        SCOPED_TRACE(stem);
        CAnalysisWizardNormal w(kModeQuickStart, c);
        w.Enter();
        auto sample = w.Samples().GetSample(0);
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->GetFileSpec().GetStem().ToUtf8(), stem)
            << "an earlier quick-start file is passed over";
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(sample->GetPart(kSubsetSampleInformation));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetDescription(1).ToUtf8(), std::string("quick ") + stem);
        CGasAdsAnalysisCond taken;
        ASSERT_TRUE(ReadSampleConditions(*sample, taken));
        EXPECT_EQ(taken.PressureTable.GetRowCount(), cond.PressureTable.GetRowCount())
            << "the default sample's conditions";
        // Gives up the test's own hold on the sample before the wizard ends, so the sample does
        // not stay open past the wizard because of this variable.
        sample.reset();
        w.OnButton(3);
    }
    files.SetInitialised(false);
}

}  // namespace

namespace {

// The busy cursor needs the window system's application object.
void EnsureCursorApp() {
    // Qt keeps referring to argc and argv for as long as the application object lives, so all of
    // them are static. The object is made on the first call and later calls reuse it.
    static int argc = 1;
    static char name[] = "desktop_control_tests";
    static char* argv[] = {name, nullptr};
    // Has to come before the application object, which picks its platform when it is built. A
    // platform chosen in the environment is kept; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

Qt::CursorShape CursorNow() {
    const QCursor* c = QGuiApplication::overrideCursor();
    // Qt answers null when no override cursor is set. BitmapCursor stands for that here, as these
    // tests do not set such a cursor themselves.
    return c ? c->shape() : Qt::BitmapCursor;  // none
}

TEST(BusyCursor, ShowsOnceAndGivesBackOnlyItsOwn) {
    EnsureCursorApp();
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    {
        CBusyCursor busy;
        EXPECT_EQ(CursorNow(), Qt::WaitCursor);
        // Qt stacks override cursors, and each restore removes the top one. If the second Hide
        // restored again, it would take away the cross cursor that belongs to the outer code.
        busy.Hide();
        busy.Hide();
        EXPECT_EQ(CursorNow(), Qt::CrossCursor) << "the outer cursor stays";
        // Two calls to Show may push just one cursor. If they pushed two, the end of the block
        // would take one off and a wait cursor would remain above the cross.
        busy.Show();
        busy.Show();
        EXPECT_EQ(CursorNow(), Qt::WaitCursor);
    }
    EXPECT_EQ(CursorNow(), Qt::CrossCursor);
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Whatever the start check ends in, the busy cursor is gone afterwards, and it never stands
// over the question the check asks or the errors it shows.
TEST_F(WizardTest, TheStartCheckLeavesNoBusyCursorAndAsksWithoutIt) {
    EnsureCursorApp();
    struct SCase {
        const char* name;
        bool chooseSample;
        bool desorption;
        bool answer;
        int expectedState;
    };
    const SCase cases[] = {
        {"starts", true, false, false, 2},
        {"refused", false, false, false, 1},
        {"asked, no", true, true, false, 1},
        {"asked, yes", true, true, true, 2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGasAdsAnalysisCond cond;
        cond.PressureTable.AppendSegment(0.05, 0.30, 0.05);
        if (c.desorption) cond.PressureTable.AppendSegment(0, 0.2, 0.1);
        ASSERT_TRUE(StoreConditions(dir.FileSpecOf("w.smp"), cond));
        // The added segment together with an analyzer lacking the tall elevator is what raises the
        // extra question. The other cases have neither and must not be asked it.
        analyzer.hasTallElevator = !c.desorption;
        status.Update(OperState(0, 0));
        errors.clear();
        int asked = 0;
        bool busyOverAMessage = false;
        auto ctx = Context();
        ctx.askYesNo = [&](unsigned id) {
            // An earlier case may have left points in the shared sample file, so this question can
            // come up as well. It is agreed to and not counted, which keeps the expected count at
            // 1 for the elevator question.
            if (id == NStartCheck::kReplacesIsotherm) return true;
            ++asked;
            busyOverAMessage |= QGuiApplication::overrideCursor() != nullptr;
            return c.answer;
        };
        ctx.showError = [&](const CStr& text) {
            busyOverAMessage |= QGuiApplication::overrideCursor() != nullptr;
            errors.push_back(text.ToUtf8());
        };
        CAnalysisWizardNormal w(kModeNormal, ctx);
        if (c.chooseSample) {
            StartRun(w);
        } else {
            w.Enter();
            w.OnButton(1);
        }
        EXPECT_EQ(w.GetStateId(), c.expectedState);
        EXPECT_EQ(asked, c.desorption ? 1 : 0);
        // An error is expected only when no sample was chosen. Answering no to the question keeps
        // page 1 but shows no error.
        EXPECT_EQ(errors.empty(), c.chooseSample);
        EXPECT_FALSE(busyOverAMessage);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        if (w.GetStateId() == 2) {
            FinishRun(w);
            w.OnButton(3);
        }
        // Ends the wizard for the cases that stayed on page 1; the started ones were already
        // closed from their review above.
        w.OnButton(3);
    }
}

}  // namespace
