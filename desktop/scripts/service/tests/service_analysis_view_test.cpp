// The page of a running service test on the in-process demonstration analyzer: it lists the
// file's reports, splits a report of several pages into two panes, and its pages follow the
// points the run records; closing the page or the whole wizard in the middle of a run leaves
// nothing behind.
#include "desktop/scripts/service/service_analysis_view.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "desktop/core/profile.h"
#include "desktop/instrument/demo_physical.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_table.h"
#include "desktop/scripts/report/scr_rpt_graph.h"
#include "desktop/scripts/report/scr_rpt_summary.h"
#include "desktop/scripts/report/scr_rpt_table.h"
#include "desktop/scripts/report/scr_rpt_view.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/scripts/service/scr_sample_document.h"
#include "desktop/scripts/service/service_wizard.h"
#include "service_test_support.h"

#pragma push_macro("signals")
#undef signals
#include "desktop/core/tests/saved_env.h"
#include "desktop/scripts/report/scr_report_opt.h"
#pragma pop_macro("signals")

using namespace svctest;

namespace {

// Counts the texts in the table's first column. Every missing link (no view, another kind of view
// or page, no table, no columns) gives 0, so a test can poll it before anything is recorded; a
// dynamic_cast of a null pointer is null again.
size_t ViewRows(const CScrRptView* view) {
    const auto* data = dynamic_cast<const CScrRptDataView*>(view);
    const auto* page = data ? dynamic_cast<const CScrRptTableView*>(data->GetPage()) : nullptr;
    const CReportTableData* table = page ? page->GetTable() : nullptr;
    return table && table->GetColumnCount() ? table->GetColumn(0)->m_column->GetTexts().size() : 0;
}

// Counts the numbers in column 1 of the first curve, with 0 for any missing link, as ViewRows
// does.
size_t ViewGraphPoints(const CScrRptView* view) {
    const auto* data = dynamic_cast<const CScrRptDataView*>(view);
    const auto* page = data ? dynamic_cast<const CScrRptGraphView*>(data->GetPage()) : nullptr;
    const CRSGraphCurveData* curve =
        page && page->GetGraph() ? page->GetGraph()->GetCurve(0) : nullptr;
    return curve && curve->GetColumn(1) ? curve->GetColumn(1)->GetNumbers().size() : 0;
}

// The rows of a summary page's result table (label and value per row).
std::vector<std::string> ViewSummaryRows(const CScrRptView* view) {
    const auto* data = dynamic_cast<const CScrRptDataView*>(view);
    const auto* page = data ? dynamic_cast<const CScrSummarySubRptView*>(data->GetPage()) : nullptr;
    const CReportTableData* table = page ? page->GetTable() : nullptr;
    std::vector<std::string> rows;
    // Both a label and a value column are needed; with fewer the result is empty, the same as for
    // a page without a table.
    if (!table || table->GetColumnCount() < 2) return rows;
    const auto& labels = table->GetColumn(0)->m_column->GetTexts();
    const auto& values = table->GetColumn(1)->m_column->GetTexts();
    // Stops at the shorter column, so a label without a value is left out and neither vector is
    // read past its end.
    for (size_t r = 0; r < labels.size() && r < values.size(); ++r)
        rows.push_back(labels[r].ToUtf8() + "|" + values[r].ToUtf8());
    return rows;
}

// A report whose view has no pages: the page pickers are not offered.
class CViewPagelessReport : public CScrRpt {
public:
    void SetDefaults() override {}
    uint32_t GetDataSize() const override { return 0; }
    uint16_t ReadData(CInStream&) override { return 1; }
    uint16_t WriteData(COutStream&) const override { return 1; }
    std::unique_ptr<CScrRpt> Clone() const override {
        return std::make_unique<CViewPagelessReport>();
    }
    uint16_t GetKind() const override { return kLog; }
    CStr GetTitle() const override { return CStr(u"Pageless"); }
    bool IsSelected() const override { return true; }
    void SetSelected(bool) override {}
    CReportDataItemBase* GenerateReport(CReportTypeData&, CReportModel&, CReportDataItemBase* last,
                                        const CScrRecTableList*, CScrCollectedData*,
                                        const std::shared_ptr<CSampleLog>&) override {
        // Adds nothing to the model and hands back the item it was given, so whatever comes next
        // is chained to the same place.
        return last;
    }
    bool IsApplicable(const CScrCollectedData*) const override { return true; }
    SScrRptStatus GetStatus(const CScrRecTableList*, CScrCollectedData*) override { return {}; }
    CReportDataItemBase* AddOptionSection(CReportTypeData&, CReportModel&,
                                          CReportDataItemBase* last) const override {
        return last;
    }
    // Returns the plain base view and not a CScrRptDataView. The page then has a body to show but
    // a pane count of 0.
    std::unique_ptr<CScrRptView> CreateView(QWidget* parent, const QRect& rect,
                                            const CScrRecTableList*, CScrCollectedData*,
                                            const std::shared_ptr<CSampleLog>&) override {
        return std::make_unique<CScrRptView>(parent, rect);
    }
};

// Sets up a saved test file with two reports and a demonstration analyzer behind a real link and
// channel. Start takes a wizard into the run; after that nothing moves unless a test calls
// Advance, which steps the clock and pumps the analyzer, so a test can stop at a chosen point of
// the run.
class AnalysisViewTest : public ::testing::Test {
protected:
    AnalysisViewTest() {
        App();
        SScrLibrary& library = GetScriptLibrary(0);
        // The library is held by reference and outlives the fixture, so the signals are set only
        // if an earlier test has not done so.
        if (library.GetSignalCount() == 0) SetAnalyzerSignals(library);
        RegisterScriptReports();
        // Whatever steps the script has, the run gets the bytes of RecordingScript() and a single
        // table. The steps added below therefore do not decide what is recorded.
        SetScriptByteCodeWriter([](CScrAnlScript&, uint32_t, const CStr&) {
            SScrWrittenScript written;
            written.bytes = RecordingScript();
            written.tableCount = 1;
            return written;
        });
        // The run reopens its file: it gets the one open here, with its script's tables.
        SetServiceDocumentOpener([this](uint32_t, const CFileSpec& file, int32_t,
                                        bool) -> std::shared_ptr<CServiceTestDocument> {
            // Handing out the same object lets Recorded() and the tests see the run's points
            // directly. The path is compared so that a request for some other file gets null.
            return doc && file.GetFullPath() == doc->GetFileSpec().GetFullPath() ? doc : nullptr;
        });
        const CFileSpec file(CStr::FromUtf8(QDir(dir.path()).filePath("view.SVT").toStdString()));
        auto sample = std::make_shared<CScrSample>(0, &manager, file, kSvcAccessEdit, 0);
        doc = std::make_shared<CScrSampleDocument>(sample);
        CScrAnlScript& script = sample->GetAnalysisConditions()->GetScript();
        AddSteps(script, {"fill", "record"});
        // The one recording table carries channels 1 and 2: the report's table column reads
        // channel 1 and its graph reads channel 2.
        script.GetRecTables().Add(CStr(u"Continuous"))->Channels() = {1, 2};
        CScrRptList& list = dynamic_cast<CScrReportOpt*>(sample->GetReportOptions())->GetList();
        // Starts from an empty list, so the tests can rely on the positions: 0 is the run log, 1
        // is the data report.
        list.Clear();
        auto log = std::make_unique<CScrRptLog>();
        log->SetTitle(CStr(u"Run log"));
        list.InsertAt(std::move(log), 0);
        auto report = std::make_unique<CScrRptData>(0);
        report->SetTitle(CStr(u"Leak"));
        auto rows = std::make_unique<CScrRptTable>(0);
        rows->SetTitle(CStr(u"Rows"));
        // Only the first two of the eight columns are used. Index 1 is the channel column, and
        // m_columnChannels at the same index names its channel.
        rows->m_columnKinds = {CScrRptTable::kElapsedTime, CScrRptTable::kChannel,
                               CScrRptTable::kNone,        CScrRptTable::kNone,
                               CScrRptTable::kNone,        CScrRptTable::kNone,
                               CScrRptTable::kNone,        CScrRptTable::kNone};
        rows->m_columnChannels[1] = 1;
        report->InsertItem(std::move(rows), 0);
        auto graph = std::make_unique<CScrRptGraph>(0);
        graph->SetTitle(CStr(u"Plot"));
        graph->m_channels[1] = 2;
        report->InsertItem(std::move(graph), 1);
        list.InsertAt(std::move(report), 1);
        // EXPECT and not ASSERT, because the fatal macros of GoogleTest return from the function
        // and cannot be used in a constructor.
        EXPECT_TRUE(doc->Save());

        // Each request is pumped until the analyzer has no more to do before the next one goes
        // out. The channel is put into the context only after its status upload has been asked for
        // and handled.
        link.Init();
        Pump();
        EXPECT_TRUE(channel.ReqUploadStatus());
        Pump();
        ctx.links.channel = &channel;
    }
    // Both hooks outlive the fixture and the opener holds its this pointer, so they are cleared
    // first. No event loop runs here, so objects waiting for deleteLater are deleted by hand while
    // the document, link and channel still exist.
    ~AnalysisViewTest() override {
        SetServiceDocumentOpener({});
        SetScriptByteCodeWriter({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void Pump() {
        // One exchange can cause another, so this goes on until a pass handles nothing.
        while (demo.PumpNow() > 0) {
        }
    }
    // The operator chooses the file and starts: the run is under way.
    void Start(CServiceTestWizard& wizard) {
        wizard.Enter();
        // This reaches the document opener set in the constructor, which answers only for the path
        // of the fixture's own file.
        wizard.GetSamplesData()->OpenSample(0, doc->GetFileSpec(), kSvcAccessEdit, true);
        wizard.SetSamplesChosen(true);
        wizard.OnButton(1);
        Pump();
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(wizard.GetStateId(), 2);
        ASSERT_NE(wizard.RunState(), nullptr);
    }
    // One tick is half a second of clock time followed by a full pump, so the loops of 120 ticks
    // below allow a run at most 60 seconds.
    void Advance(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            clock.Advance(500);
            Pump();
        }
    }
    CScrCollTableData& Recorded() { return doc->Sample().GetCollectedData()->GetTable(0); }

    Clock clock;
    QTemporaryDir dir;
    CFileManager manager{CStr(u"6573")};
    std::shared_ptr<CScrSampleDocument> doc;
    // The link takes the address of the analyzer and the channel that of the link. Members are
    // destroyed in reverse order, so this order keeps each one alive as long as its user; putting
    // them in another order would break that.
    CDemoPhysical6573 demo;
    CCommDataLink link{&demo};
    CScrCommTransport channel{&link};
    SServiceContext ctx;
};

}  // namespace

TEST_F(AnalysisViewTest, TheResultBodyFollowsTheRunOnTheDemoAnalyzer) {
    CServiceTestWizard wizard(kServiceTest, ctx, true);
    Start(wizard);
    // Declared after the wizard, so the frame and the page it owns are destroyed before the wizard
    // whose run state the page was given.
    QWidget frame;
    frame.resize(800, 600);
    auto* view = new CServiceTestAnalysisStateView(*wizard.RunState(), &frame);
    view->resize(800, 600);
    EXPECT_EQ(wizard.RunState()->GetView(), view);

    // Both reports are listed; the log report has a single page: one pane, no page pickers.
    ASSERT_EQ(view->ReportPicker()->count(), 2);
    EXPECT_EQ(view->ReportPicker()->itemText(0).toStdString(), "Run log");
    EXPECT_EQ(view->ReportPicker()->itemText(1).toStdString(), "Leak");
    EXPECT_EQ(view->GetPaneCount(), 1);
    EXPECT_TRUE(view->LowerFrame()->isHidden());
    EXPECT_TRUE(view->LowerPicker()->isHidden());
    EXPECT_TRUE(view->LowerLabel()->isHidden());
    ASSERT_NE(view->Body()->Upper(), nullptr);
    EXPECT_EQ(view->Body()->Lower(), nullptr);

    // The data report has two pages: the table above, the graph below, each in its frame.
    view->ReportPicker()->setCurrentIndex(1);
    EXPECT_EQ(view->GetPaneCount(), 2);
    ASSERT_NE(view->Body()->Lower(), nullptr);
    EXPECT_FALSE(view->LowerFrame()->isHidden());
    EXPECT_EQ(view->UpperPicker()->currentIndex(), 0);
    EXPECT_EQ(view->LowerPicker()->currentIndex(), 1);
    const auto* upper = dynamic_cast<CScrRptDataView*>(view->Body()->Upper());
    const auto* lower = dynamic_cast<CScrRptDataView*>(view->Body()->Lower());
    ASSERT_TRUE(upper && upper->GetPage() && lower && lower->GetPage());
    EXPECT_EQ(upper->GetPage()->GetPageWindow()->parentWidget(), view->UpperFrame());
    EXPECT_EQ(lower->GetPage()->GetPageWindow()->parentWidget(), view->LowerFrame());
    // Two panes share the height at the body position (0.5 by default): h = 600 - 74.
    EXPECT_EQ(view->UpperFrame()->geometry(), QRect(15, 35, 770, 263));
    // The upper frame ends at 35 + 263 = 298 and the lower one starts 15 pixels further down, at
    // 313. The width is 800 less 15 on either side.
    EXPECT_EQ(view->LowerFrame()->geometry(), QRect(15, 313, 770, 263));

    // The run records: both pages follow it to its end.
    EXPECT_EQ(ViewRows(view->Body()->Upper()), 0u);
    for (int i = 0; i < 120 && wizard.GetStateId() == 2 && !wizard.RunState()->IsFinished(); ++i)
        Advance(1);
    // The table, the table page and the graph page must all agree on 3 points: the pages are fed
    // while the run goes on, without being chosen again.
    ASSERT_EQ(Recorded().GetRowCount(), 3u);
    EXPECT_EQ(ViewRows(view->Body()->Upper()), 3u);
    EXPECT_EQ(ViewGraphPoints(view->Body()->Lower()), 3u);

    // The lower pane shows the table too when asked.
    view->LowerPicker()->setCurrentIndex(0);
    EXPECT_EQ(ViewRows(view->Body()->Lower()), 3u);
    // Leaving the state closes the page's reports at once: the page itself goes later.
    const long holders = doc.use_count();
    // The frame still owns the page, so the view pointer stays good after this call and the
    // emptied body can be looked at. The holders are compared as fewer than before, so the test
    // does not depend on how many there are.
    wizard.Leave();
    EXPECT_EQ(wizard.RunState(), nullptr);
    EXPECT_EQ(view->Body()->Upper(), nullptr);
    EXPECT_EQ(view->Body()->Lower(), nullptr);
    EXPECT_LT(doc.use_count(), holders);
}

// The two cases differ in who goes first. In one the page is destroyed under a live run; in the
// other Cancel empties the page before it is destroyed. Wizard and frame are on the heap so that
// each can be ended at a chosen moment.
TEST_F(AnalysisViewTest, ClosingDuringARunLeavesNothingBehind) {
    struct SCase {
        const char* what;
        bool viaButton;  // the wizard's own Cancel rather than the page going first
    };
    for (const SCase& c : {SCase{"page first", false}, SCase{"cancel button", true}}) {
        auto wizard = std::make_unique<CServiceTestWizard>(kServiceTest, ctx, true);
        Start(*wizard);
        auto frame = std::make_unique<QWidget>();
        auto* view = new CServiceTestAnalysisStateView(*wizard->RunState(), frame.get());
        view->resize(640, 480);
        view->ReportPicker()->setCurrentIndex(1);
        ASSERT_EQ(view->GetPaneCount(), 2) << c.what;
        // A point or two arrive, then the page goes in the middle of the run.
        for (int i = 0; i < 120 && Recorded().GetRowCount() == 0; ++i) Advance(1);
        // Without a recorded point the page would not be closed in the middle of a run, and the
        // rest of the case would prove nothing.
        ASSERT_GT(Recorded().GetRowCount(), 0u) << c.what;
        EXPECT_GT(ViewRows(view->Body()->Upper()), 0u) << c.what;
        if (c.viaButton) {
            // Cancel must empty the body at once, while the page is still there in its frame.
            wizard->RunState()->OnButton3();
            EXPECT_EQ(view->Body()->Upper(), nullptr) << c.what;
        }
        frame.reset();
        // The run state may or may not still exist at this point. If it does, it must have
        // forgotten the page, as later points would otherwise go to a deleted widget.
        EXPECT_EQ(wizard->RunState() ? wizard->RunState()->GetView() : nullptr, nullptr);
        // Further points reach no page; then the wizard goes with the run still going.
        Advance(4);
        // The analyzer goes on for another 4 ticks, or 2 seconds, after the wizard is gone:
        // anything still registered with the channel would now be called on a destroyed object.
        wizard.reset();
        Advance(4);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Both cases share the fixture's channel, so the script is taken off it before the next
        // wizard starts one.
        channel.ClearScript();
    }
}

TEST_F(AnalysisViewTest, DraggingTheGapMovesTheSplitAndKeepsIt) {
    const std::string folder = dir.path().toStdString();
    // The environment variable and the token folder belong to the whole process, so both are put
    // back at the end of the test.
    const SSavedEnv savedConfig = SetEnvSaved("XDG_CONFIG_HOME", folder + "/config");
    CInstConfigBase::SetTokenFolder(folder + "/tokens");
    CProfileFile profile(CStr::FromUtf8(folder + "/6573.ini"));
    // A stored share beyond its bounds is read as the bound.
    ASSERT_TRUE(WriteServiceBodyPos(profile, 0.95));
    // The share is written to the profile before the page is created, because the page takes its
    // starting position from it: the stored 0.95 appears as 0.9.
    ctx.links.config = std::make_shared<CInstConfigBase>(1, profile, folder, "6573");
    {
        CServiceTestWizard wizard(kServiceTest, ctx, true);
        Start(wizard);
        QWidget frame;
        auto* view = new CServiceTestAnalysisStateView(*wizard.RunState(), &frame);
        frame.show();
        view->resize(800, 600);
        EXPECT_DOUBLE_EQ(view->GetBodyPos(), 0.9);
        view->ReportPicker()->setCurrentIndex(1);
        ASSERT_EQ(view->GetKeptHeight(), 600);
        // Sends the event straight to the page, so its effect is there when the call returns. On a
        // release the set of held buttons is empty, as Qt reports it, and x stays at 400, the
        // middle of the page.
        auto mouse = [view](QEvent::Type type, int y) {
            QMouseEvent event(
                type, QPointF(400, y), view->mapToGlobal(QPointF(400, y)), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view, &event);
        };
        // A press away from the gap moves nothing.
        mouse(QEvent::MouseButtonPress, 100);
        // The press at 100 is far above the gap at 512, so no drag has begun and the release at
        // 400 is ignored.
        mouse(QEvent::MouseButtonRelease, 400);
        EXPECT_DOUBLE_EQ(view->GetBodyPos(), 0.9);
        // The gap lies at int((600 - 70) x 0.9) + 35 = 512 and the 9 pixels below it.
        mouse(QEvent::MouseMove, 516);
        EXPECT_EQ(view->cursor().shape(), Qt::SizeVerCursor);
        mouse(QEvent::MouseButtonPress, 516);
        mouse(QEvent::MouseMove, 300);
        mouse(QEvent::MouseButtonRelease, 300);
        // (300 - 35) / (int(526 x 0.9) + int(526 x 0.1) + 14)
        const double expected = 265.0 / 539.0;
        // The divisor is 473 + 52 + 14 = 539, which makes the new share about 0.4917.
        EXPECT_DOUBLE_EQ(view->GetBodyPos(), expected);
        // The gap now starts at int(530 x 0.4917) + 35 = 295, so the pointer at 300 is still over
        // it. The arrow comes back because the drag has ended, not because the pointer has left
        // the gap.
        EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
        EXPECT_EQ(view->UpperFrame()->height(), static_cast<int>(expected * 526));
        // The release has already written the new share to the profile. It is compared with a
        // tolerance because it has been stored and read back.
        EXPECT_NEAR(ReadServiceBodyPos(profile), expected, 1e-6);
        // Dragged to the very top: held at the lower bound.
        const int gap = static_cast<int>(530 * expected) + 38;
        // This grabs the gap 3 pixels below its top edge, at 260 + 38 = 298.
        mouse(QEvent::MouseButtonPress, gap);
        // There is no move in between: the position of the release alone decides. It gives (0 -
        // 35) over the divisor, which is negative and so becomes 0.1.
        mouse(QEvent::MouseButtonRelease, 0);
        EXPECT_DOUBLE_EQ(view->GetBodyPos(), 0.1);
        wizard.Leave();
    }
    // The wizard and page that used the configuration ended with the block above, so it can be let
    // go before the folders are put back.
    ctx.links.config.reset();
    CInstConfigBase::SetTokenFolder("");
    RestoreEnv(savedConfig);
}

TEST_F(AnalysisViewTest, AReportWithoutPagesHasOnePaneAndNoPagePickers) {
    // Inserted at position 0 and before the wizard starts, so it is the report shown at first,
    // without being picked.
    dynamic_cast<CScrReportOpt*>(doc->Sample().GetReportOptions())
        ->GetList()
        .InsertAt(std::make_unique<CViewPagelessReport>(), 0);
    CServiceTestWizard wizard(kServiceTest, ctx, true);
    Start(wizard);
    QWidget frame;
    auto* view = new CServiceTestAnalysisStateView(*wizard.RunState(), &frame);
    frame.show();
    // The single frame checked below follows from this size: 640 less 15 on either side is 610
    // wide, and from 35 down to 25 above the bottom edge is 420 high.
    view->resize(640, 480);
    ASSERT_EQ(view->ReportPicker()->currentText().toStdString(), "Pageless");
    ASSERT_NE(view->Body()->Upper(), nullptr);
    EXPECT_EQ(view->Body()->Lower(), nullptr);
    // The count is of page panes, so it is 0 here although the body does have an upper view.
    EXPECT_EQ(view->GetPaneCount(), 0);
    for (QWidget* w : std::initializer_list<QWidget*>{view->UpperPicker(), view->UpperLabel(),
                                                      view->LowerPicker(), view->LowerLabel(),
                                                      view->LowerFrame()}) {
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
        // The pickers and labels must be disabled as well as hidden; for the lower frame being
        // hidden is enough.
        EXPECT_FALSE(w->isEnabled() && w != view->LowerFrame()) << w->objectName().toStdString();
    }
    // One pane: the upper frame takes the height but the picker row and the margins.
    EXPECT_EQ(view->UpperFrame()->geometry(), QRect(15, 35, 610, 420));
    wizard.Leave();
}

TEST_F(AnalysisViewTest, ASummaryShowsOnePagePerSubReportComputedAsTheRunRecords) {
    auto summary = std::make_unique<CScrRptSummary>(0);
    summary->SetTitle(CStr(u"Checks"));
    CScrRptSummaryVar& a = summary->AddVariable();
    a.m_name = CStr(u"a");
    a.m_1d.signal = 1;
    // Both sub-reports use the one variable a. The formula a - a is 0 whatever the analyzer
    // records, so its result can be checked without knowing the points.
    for (const char16_t* formula : {u"a", u"a - a"}) {
        CScrSummarySubRpt& sub = summary->AddSubReport();
        sub.SetTitle(CStr(formula));
        sub.m_formula = CStr(formula);
        sub.m_decimals = 2;
    }
    // Position 2 puts the summary after the two reports of the fixture.
    dynamic_cast<CScrReportOpt*>(doc->Sample().GetReportOptions())
        ->GetList()
        .InsertAt(std::move(summary), 2);
    CServiceTestWizard wizard(kServiceTest, ctx, true);
    Start(wizard);
    QWidget frame;
    frame.resize(800, 600);
    auto* view = new CServiceTestAnalysisStateView(*wizard.RunState(), &frame);
    view->resize(800, 600);
    ASSERT_EQ(view->ReportPicker()->count(), 3);
    ASSERT_EQ(view->ReportPicker()->itemText(2).toStdString(), "Checks");
    view->ReportPicker()->setCurrentIndex(2);

    // Two sub-reports, two panes: one sub-report above, the other below.
    EXPECT_EQ(view->GetPaneCount(), 2);
    ASSERT_EQ(view->UpperPicker()->count(), 2);
    EXPECT_EQ(view->UpperPicker()->itemText(0).toStdString(), "a");
    EXPECT_EQ(view->UpperPicker()->itemText(1).toStdString(), "a - a");
    // The panes start on different pages, the upper on 0 and the lower on 1, so the lower body
    // read below belongs to a - a.
    EXPECT_EQ(view->LowerPicker()->currentIndex(), 1);
    const auto* upper = dynamic_cast<CScrRptDataView*>(view->Body()->Upper());
    const auto* lower = dynamic_cast<CScrRptDataView*>(view->Body()->Lower());
    ASSERT_TRUE(upper && lower);
    ASSERT_NE(dynamic_cast<CScrSummarySubRptView*>(upper->GetPage()), nullptr);
    ASSERT_NE(dynamic_cast<CScrSummarySubRptView*>(lower->GetPage()), nullptr);
    EXPECT_EQ(upper->GetPage()->GetPageWindow()->parentWidget(), view->UpperFrame());
    EXPECT_EQ(lower->GetPage()->GetPageWindow()->parentWidget(), view->LowerFrame());
    // Nothing recorded yet: empty pages.
    EXPECT_TRUE(ViewSummaryRows(view->Body()->Upper()).empty());

    // The wizard's state is asked first, because there may be no run state to ask once the wizard
    // has left state 2.
    for (int i = 0; i < 120 && wizard.GetStateId() == 2 && !wizard.RunState()->IsFinished(); ++i)
        Advance(1);
    ASSERT_EQ(Recorded().GetRowCount(), 3u);
    // The formula row, the result and a blank row: the result was computed from the points.
    const std::vector<std::string> rows = ViewSummaryRows(view->Body()->Lower());
    // The message looks at the first row only if there is one, so a failure with no rows is
    // reported without reading past the vector.
    ASSERT_EQ(rows.size(), 3u) << (rows.empty() ? "" : rows[0]);
    // Row 1 is the result row, and the two decimals set above make the zero read 0.00.
    EXPECT_NE(rows[1].find(" = 0.00"), std::string::npos) << rows[1];
    EXPECT_EQ(ViewSummaryRows(view->Body()->Upper()).size(), 3u);
    wizard.Leave();
    EXPECT_EQ(view->Body()->Upper(), nullptr);
}
