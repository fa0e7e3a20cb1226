// The script reports on screen: a data report's view lists one page per item and shows the chosen
// item live over the recorded table (new points refill it), a summary's view one page per
// sub-report computed again as points come, a log report's view has one page that follows the
// sample log, and pages close cleanly whatever goes first.
#include "desktop/scripts/report/scr_rpt_view.h"

#include <gtest/gtest.h>

#pragma push_macro("signals")
#undef signals
#include "desktop/scripts/report/scr_report_opt.h"
#pragma pop_macro("signals")

#include <QApplication>
#include <QComboBox>
#include <QFrame>

#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_table.h"
#include "desktop/sample/sample_log.h"
#include "desktop/scripts/report/scr_rpt_1dstat.h"
#include "desktop/scripts/report/scr_rpt_2dstat.h"
#include "desktop/scripts/report/scr_rpt_graph.h"
#include "desktop/scripts/report/scr_rpt_histogram.h"
#include "desktop/scripts/report/scr_rpt_summary.h"
#include "desktop/scripts/report/scr_rpt_table.h"
#include "desktop/scripts/report/tests/scr_report_dlg_support.h"
#include "desktop/scripts/sample/tests/scr_test_support.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/viewer/report_type_win.h"

// Fontconfig's caches live for the process: the suppression is in the dialog tests' file.

using namespace rtest;

namespace {

std::vector<std::string> ScrViewColumnTexts(const CReportTableData* table, size_t column) {
    std::vector<std::string> out;
    if (!table || column >= table->GetColumnCount()) return out;
    for (const CStr& t : table->GetColumn(column)->m_column->GetTexts()) out.push_back(t.ToUtf8());
    return out;
}

// The result cell of a summary page ("" while it shows nothing).
std::string ScrViewResult(const CScrRptPageView* page) {
    const auto* summary = dynamic_cast<const CScrSummarySubRptView*>(page);
    const auto values = ScrViewColumnTexts(summary ? summary->GetTable() : nullptr, 1);
    return values.size() > 1 ? values[1] : std::string();
}

bool ScrViewEndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

size_t ScrViewCurvePoints(const CReportGraphData* graph, size_t curve) {
    const CRSGraphCurveData* c = graph ? graph->GetCurve(curve) : nullptr;
    const CDataSetColumn* y = c ? c->GetColumn(1) : nullptr;
    return y ? y->GetNumbers().size() : 0;
}

class ScrRptViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scrdlg::App();  // one application object for every test of the program
        scrtest::EnsureTestLibrary();
        SScrLibrary& library = GetScriptLibrary(0);
        if (library.GetSignalCount() == 0) SetAnalyzerSignals(library);
        RegisterScriptReports();
    }

    void SetUp() override {
        window.resize(600, 500);
        host = new QFrame(&window);
        host->setGeometry(10, 40, 500, 400);
        selector = new QComboBox(&window);
        sample = std::make_unique<CScrSample>(0, &manager, CFileSpec(S(dir.File("view.svt"))),
                                              kAccessExclusive, 0);
        ASSERT_TRUE(sample->IsComplete());
        CScrRecTableList& tables = Tables();
        tables.Add(CStr(u"Continuous"))->Channels() = {1, 3};
        tables.Add(CStr(u"Quiet"))->Channels() = {2};
        Record(0, 10, 0);
    }

    CScrRecTableList& Tables() {
        return sample->GetAnalysisConditions()->GetScript().GetRecTables();
    }
    // Block `number` of table 0 with `points` points from point `first` on (closed).
    void Record(uint16_t number, uint16_t points, uint32_t first) {
        const std::vector<uint8_t> block = scrtest::MakeBlock(0, 2, true, number, points, first);
        ASSERT_TRUE(sample->GetCollectedData()->AddBlock(block.data(), block.size()));
    }

    // A data report over `table` with a table item (every point), a graph and a 1-D statistic.
    std::unique_ptr<CScrRptData> MakeReport(const char16_t* table) {
        auto report = std::make_unique<CScrRptData>(0);
        report->SetTableName(CStr(table));
        auto rows = std::make_unique<CScrRptTable>(0);
        rows->SetTitle(CStr(u"Rows"));
        rows->m_columnKinds = {CScrRptTable::kElapsedTime, CScrRptTable::kChannel,
                               CScrRptTable::kNone,        CScrRptTable::kNone,
                               CScrRptTable::kNone,        CScrRptTable::kNone,
                               CScrRptTable::kNone,        CScrRptTable::kNone};
        rows->m_columnChannels[1] = 3;
        report->InsertItem(std::move(rows), 0);
        auto graph = std::make_unique<CScrRptGraph>(0);
        graph->SetTitle(CStr(u"Plot"));
        graph->m_channels[1] = 1;
        report->InsertItem(std::move(graph), 1);
        auto stat = std::make_unique<CScrRpt1DStat>(0);
        stat->SetTitle(CStr(u"Stats"));
        report->InsertItem(std::move(stat), 2);
        return report;
    }

    // A summary with variable "a", the mean of channel 1 in `table`, and one sub-report per
    // formula (one decimal, titled with the formula).
    static std::unique_ptr<CScrRptSummary> MakeSummary(
        const std::vector<const char16_t*>& variableTables,
        const std::vector<const char*>& formulas) {
        auto summary = std::make_unique<CScrRptSummary>(0);
        char name = 'a';
        for (const char16_t* table : variableTables) {
            CScrRptSummaryVar& v = summary->AddVariable();
            v.m_name = CStr::FromUtf8(std::string(1, name++));
            v.m_tableName = CStr(table);
            v.m_1d.signal = 1;
            v.m_stat1D = 0;
        }
        for (const char* formula : formulas) {
            CScrSummarySubRpt& s = summary->AddSubReport();
            s.SetTitle(CStr::FromUtf8(formula));
            s.m_formula = CStr::FromUtf8(formula);
            s.m_decimals = 1;
        }
        return summary;
    }

    std::unique_ptr<CScrRptView> ViewOf(CScrRpt& report) {
        return report.CreateView(&window, QRect(0, 0, 10, 10), &Tables(),
                                 sample->GetCollectedData(), sample->GetSampleLog());
    }

    CScratchDir dir;
    CFileManager manager{S("6573")};
    std::unique_ptr<CScrSample> sample;
    QWidget window;
    QFrame* host = nullptr;
    QComboBox* selector = nullptr;
};

TEST_F(ScrRptViewTest, DataReportListsItsItemsAndShowsTheChosenOneLive) {
    auto report = MakeReport(u"Continuous");
    auto view = ViewOf(*report);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->HasPages());
    EXPECT_EQ(view->FillPageList(selector, 0), 3);
    ASSERT_EQ(selector->count(), 3);
    EXPECT_EQ(selector->itemText(0).toStdString(), "Rows");
    EXPECT_EQ(selector->itemText(2).toStdString(), "Stats");
    EXPECT_EQ(selector->currentIndex(), 0);

    auto* dataView = dynamic_cast<CScrRptDataView*>(view.get());
    ASSERT_NE(dataView, nullptr);
    view->ShowPage(selector, host);
    auto* rows = dynamic_cast<CScrRptTableView*>(dataView->GetPage());
    ASSERT_NE(rows, nullptr);
    // The page fills the host's client area.
    ASSERT_NE(rows->GetPageWindow(), nullptr);
    EXPECT_EQ(rows->GetPageWindow()->parentWidget(), host);
    EXPECT_EQ(rows->GetPageWindow()->geometry(), host->contentsRect());
    EXPECT_EQ(ScrViewColumnTexts(rows->GetTable(), 0).size(), 10u);
    EXPECT_EQ(ScrViewColumnTexts(rows->GetTable(), 0)[9], "0:00:00.90");

    // Five more points arrive: the shown page follows.
    Record(1, 5, 10);
    const auto times = ScrViewColumnTexts(rows->GetTable(), 0);
    ASSERT_EQ(times.size(), 15u);
    EXPECT_EQ(times[14], "0:00:01.40");

    // Another page: the table's page window goes, the graph comes with every point so far.
    QPointer<QWidget> oldWindow = rows->GetPageWindow();
    selector->setCurrentIndex(1);
    view->ShowPage(selector, host);
    EXPECT_TRUE(oldWindow.isNull());
    auto* graph = dynamic_cast<CScrRptGraphView*>(dataView->GetPage());
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(ScrViewCurvePoints(graph->GetGraph(), 0), 15u);
    Record(2, 3, 15);
    EXPECT_EQ(ScrViewCurvePoints(graph->GetGraph(), 0), 18u);
    // After a size change a graph reaches 33 past the host's right edge and 10 below it.
    view->FitPage(0, 500, 400);
    EXPECT_EQ(graph->GetPageWindow()->geometry(), host->contentsRect().adjusted(0, 0, 33, 10));

    // The statistics page: an option table titled with the item's name.
    selector->setCurrentIndex(2);
    view->ShowPage(selector, host);
    auto* stats = dynamic_cast<CScrRpt1DStatView*>(dataView->GetPage());
    ASSERT_NE(stats, nullptr);
    ASSERT_NE(stats->GetTable(), nullptr);
    EXPECT_EQ(stats->GetTable()->GetTitle().ToUtf8(), "Stats");
    EXPECT_FALSE(ScrViewColumnTexts(stats->GetTable(), 1).empty());

    // The host grows: the page follows its client area.
    host->resize(300, 200);
    view->FitPage(0, 300, 200);
    EXPECT_EQ(stats->GetPageWindow()->geometry(), host->contentsRect());
}

// The live statistics page of a pressure shown in umHg: the mean in umHg, while the relative
// standard deviation stays a ratio and a percentage and the duration a number of minutes, neither
// labelled with the pressure unit nor scaled by it.
TEST_F(ScrRptViewTest, TheStatisticsPageKeepsTheRatioAndTheDurationOutOfThePressureUnit) {
    auto report = std::make_unique<CScrRptData>(0);
    report->SetTableName(CStr(u"Continuous"));
    auto stat = std::make_unique<CScrRpt1DStat>(0);
    stat->SetTitle(CStr(u"Stats"));
    stat->m_choice.signal = 1;
    stat->m_choice.unit = 1;  // umHg, 1000 to the mmHg
    for (uint16_t n : {0, 2, 5}) stat->m_stats[n].selected = 1;
    report->InsertItem(std::move(stat), 0);
    auto view = ViewOf(*report);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->FillPageList(selector, 0), 1);
    view->ShowPage(selector, host);
    auto* page =
        dynamic_cast<CScrRpt1DStatView*>(dynamic_cast<CScrRptDataView*>(view.get())->GetPage());
    ASSERT_NE(page, nullptr);
    const auto values = ScrViewColumnTexts(page->GetTable(), 1);
    ASSERT_EQ(values.size(), 4u);
    // Channel 1 holds 0 ... 9 mmHg over 900 ms: mean 4.5 mmHg = 4500 umHg; by hand the
    // relative standard deviation is sqrt(8.25) / 4.5 = 0.638285 and the duration
    // (900 + 29,000) / 60,000 = 0 whole minutes.
    const std::string umHg = CStr::CStrFromResource(1189).ToUtf8();
    EXPECT_TRUE(ScrViewEndsWith(values[1], umHg)) << values[1];
    EXPECT_NE(values[1].find("4500.00"), std::string::npos) << values[1];
    EXPECT_EQ(values[2], "0.638285 (63.8285%) ");
    EXPECT_EQ(values[3], "0 " + CStr::CStrFromResource(1452).ToUtf8());
}

// What a page shows, as one number: the histogram's counts, or the cells of a table's column.
double ScrViewPageContent(CScrRptPageView* page) {
    if (auto* h = dynamic_cast<CScrRptHistogramView*>(page)) {
        const CRSGraphCurveData* curve = h->GetGraph() ? h->GetGraph()->GetCurve(0) : nullptr;
        double sum = 0;
        if (curve && curve->GetColumn(1))
            for (double n : curve->GetColumn(1)->GetNumbers()) sum += n;
        return sum;
    }
    if (auto* t = dynamic_cast<CScrRptTableView*>(page))
        return static_cast<double>(ScrViewColumnTexts(t->GetTable(), 0).size());
    if (auto* s = dynamic_cast<CScrRpt2DStatView*>(page))
        return static_cast<double>(ScrViewColumnTexts(s->GetTable(), 1).size());
    return -1;
}

TEST_F(ScrRptViewTest, EachItemKindHasItsOwnLivePage) {
    auto histogram = std::make_unique<CScrRptHistogram>(0);
    histogram->m_channels[0] = 1;
    histogram->m_min = 0;
    histogram->m_max = 100;
    auto stat2d = std::make_unique<CScrRpt2DStat>(0);
    stat2d->m_choice.ySignal = 3;
    // No column the table records: one empty column without a heading.
    auto unrecorded = std::make_unique<CScrRptTable>(0);
    unrecorded->m_columnKinds.fill(CScrRptTable::kNone);
    unrecorded->m_columnKinds[0] = CScrRptTable::kChannel;
    unrecorded->m_columnChannels[0] = 2;
    struct SCase {
        std::unique_ptr<CScrRptItem> item;
        double before, after;  // content before and after five more points; -2: not empty
    };
    std::vector<SCase> cases;
    // The histogram comes first: it counts the 10 points recorded, then 15.
    cases.push_back({std::move(histogram), 10, 15});
    cases.push_back({std::move(stat2d), -2, -2});
    cases.push_back({std::move(unrecorded), 0, 0});
    const CScrRecTable& table = *Tables().Find(CStr(u"Continuous"));
    CScrCollTableData& data = sample->GetCollectedData()->GetTable(0);
    uint16_t block = 1;
    for (SCase& c : cases) {
        std::unique_ptr<CScrRptPageView> page =
            c.item->CreateView(&window, host, QRect(), table, data, sample->GetSampleLog());
        ASSERT_NE(page, nullptr) << c.item->GetKind();
        const double before = ScrViewPageContent(page.get());
        const uint32_t first = data.GetRowCount();
        Record(block++, 5, first);
        const double after = ScrViewPageContent(page.get());
        if (c.before >= 0) {
            EXPECT_EQ(before, c.before) << c.item->GetKind();
            EXPECT_EQ(after, c.after) << c.item->GetKind();
        } else {
            EXPECT_GT(before, 0) << c.item->GetKind();
        }
        if (auto* t = dynamic_cast<CScrRptTableView*>(page.get())) {
            ASSERT_EQ(t->GetTable()->GetColumnCount(), 1u);
            EXPECT_FALSE(t->GetTable()->GetTableFlags() & CReportTableData::kShowColumnTitles);
        }
        page->ClosePageView();
    }
}

TEST_F(ScrRptViewTest, PagesAreShownOnlyForTheScriptsTableAndAListedLine) {
    struct SCase {
        const char16_t* table;
        int line;
        bool shown;
    };
    for (const SCase& c : {SCase{u"Continuous", 1, true}, SCase{u"Missing", 0, false},
                           SCase{u"Continuous", -1, false}}) {
        auto report = MakeReport(c.table);
        auto view = ViewOf(*report);
        selector->clear();
        // A report whose table the script lacks still lists its items.
        EXPECT_EQ(view->FillPageList(selector, 0), 3);
        selector->setCurrentIndex(c.line);
        view->ShowPage(selector, host);
        auto* dataView = dynamic_cast<CScrRptDataView*>(view.get());
        EXPECT_EQ(dataView->GetPage() != nullptr, c.shown) << c.line;
    }
}

TEST_F(ScrRptViewTest, ALineOutsideTheListKeepsTheCurrentPage) {
    auto report = MakeReport(u"Continuous");
    auto view = ViewOf(*report);
    view->FillPageList(selector, 1);
    view->ShowPage(selector, host);
    auto* dataView = dynamic_cast<CScrRptDataView*>(view.get());
    CScrRptPageView* page = dataView->GetPage();
    ASSERT_NE(page, nullptr);
    // Lines past the end: a selector holding more lines than the report has items.
    selector->addItem(QStringLiteral("extra"));
    selector->setCurrentIndex(3);
    view->ShowPage(selector, host);
    EXPECT_EQ(dataView->GetPage(), page);
    selector->setCurrentIndex(-1);
    view->ShowPage(selector, host);
    EXPECT_EQ(dataView->GetPage(), page);
}

TEST_F(ScrRptViewTest, LogReportHasOnePageThatFollowsTheLog) {
    CScrRptLog report;
    report.SetTitle(CStr(u"Run log"));
    CDateTime when;
    when.SetTime(1700000000);
    sample->GetSampleLog()->AddEntry(when, CStr(u"Started"));
    auto view = ViewOf(report);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->FillPageList(selector, 0), 1);
    ASSERT_EQ(selector->count(), 1);
    EXPECT_EQ(selector->itemText(0).toStdString(), "Run log");
    view->ShowPage(selector, host);
    auto* page =
        dynamic_cast<CScrRptLogView*>(dynamic_cast<CScrRptDataView*>(view.get())->GetPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ScrViewColumnTexts(page->GetTable(), 2), (std::vector<std::string>{"Started"}));
    sample->GetSampleLog()->AddEntry(when, CStr(u"Step 2"));
    EXPECT_EQ(ScrViewColumnTexts(page->GetTable(), 2),
              (std::vector<std::string>{"Started", "Step 2"}));
    // Shown again (a new page) and closed: the old pages no longer listen to the log.
    view->ShowPage(selector, host);
    view.reset();
    sample->GetSampleLog()->AddEntry(when, CStr(u"After the view"));
}

TEST_F(ScrRptViewTest, PagesOutliveNeitherTheirDataNorTheirWindows) {
    auto report = MakeReport(u"Continuous");
    {
        // The view goes while its page follows the table: later points reach nobody.
        auto view = ViewOf(*report);
        view->FillPageList(selector, 1);
        view->ShowPage(selector, host);
    }
    Record(1, 2, 10);
    // The host window goes first: the page closes without it.
    auto view = ViewOf(*report);
    view->FillPageList(selector, 0);
    auto* extraHost = new QFrame(&window);
    view->ShowPage(selector, extraHost);
    delete extraHost;
    Record(2, 2, 12);
    view->FitPage(0, 10, 10);
    view.reset();

    // The log goes before its page: the page keeps what it showed and closes quietly.
    CScrRptLog log;
    auto logView = ViewOf(log);
    logView->FillPageList(selector, 0);
    logView->ShowPage(selector, host);
    sample.reset();
    logView->ShowPage(selector, host);
    logView.reset();
}

TEST_F(ScrRptViewTest, SummaryListsItsSubReportsAndItsPageIsComputedAgainAsPointsCome) {
    auto summary = MakeSummary({u"Continuous"}, {"a", "a + a"});
    auto view = ViewOf(*summary);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->HasPages());
    EXPECT_EQ(view->FillPageList(selector, 0), 2);
    ASSERT_EQ(selector->count(), 2);
    EXPECT_EQ(selector->itemText(0).toStdString(), "a");
    EXPECT_EQ(selector->itemText(1).toStdString(), "a + a");

    auto* dataView = dynamic_cast<CScrRptDataView*>(view.get());
    ASSERT_NE(dataView, nullptr);
    view->ShowPage(selector, host);
    auto* page = dynamic_cast<CScrSummarySubRptView*>(dataView->GetPage());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetPageWindow(), nullptr);
    EXPECT_EQ(page->GetPageWindow()->parentWidget(), host);
    EXPECT_EQ(page->GetPageWindow()->geometry(), host->contentsRect());
    EXPECT_FALSE(page->GetTable()->GetTableFlags() & CReportTableData::kShowTitle);
    // Channel 1 holds 0 to 9: the mean is 4.5; five more points make it 7.
    EXPECT_EQ(ScrViewColumnTexts(page->GetTable(), 1).at(0), "a");
    EXPECT_TRUE(ScrViewEndsWith(ScrViewResult(page), " = 4.5")) << ScrViewResult(page);
    Record(1, 5, 10);
    EXPECT_TRUE(ScrViewEndsWith(ScrViewResult(page), " = 7.0")) << ScrViewResult(page);

    // The next page replaces it; the closed one no longer follows the run.
    QPointer<QWidget> oldWindow = page->GetPageWindow();
    selector->setCurrentIndex(1);
    view->ShowPage(selector, host);
    EXPECT_TRUE(oldWindow.isNull());
    CScrRptPageView* twice = dataView->GetPage();
    EXPECT_TRUE(ScrViewEndsWith(ScrViewResult(twice), " = 14.0")) << ScrViewResult(twice);
    Record(2, 5, 15);
    EXPECT_TRUE(ScrViewEndsWith(ScrViewResult(twice), " = 19.0")) << ScrViewResult(twice);
    view.reset();
    Record(3, 1, 20);
}

TEST_F(ScrRptViewTest, SummaryPagesFollowTheFirstVariableWhoseTableTheScriptHas) {
    struct SCase {
        std::vector<const char16_t*> tables;
        bool shown;
    };
    for (const SCase& c :
         {SCase{{u"Missing", u"Continuous"}, true}, SCase{{u"Missing"}, false}, SCase{{}, false}}) {
        auto summary = MakeSummary(c.tables, {"1"});
        auto view = ViewOf(*summary);
        selector->clear();
        EXPECT_EQ(view->FillPageList(selector, 0), 1);
        view->ShowPage(selector, host);
        EXPECT_EQ(dynamic_cast<CScrRptDataView*>(view.get())->GetPage() != nullptr, c.shown)
            << c.tables.size();
    }
}

TEST_F(ScrRptViewTest, SubReportPageIsEmptyUntilTheRunRecordsAPoint) {
    CScrRecTableList tables(0);
    CScrRecTable* continuous = tables.Add(CStr(u"Continuous"));
    continuous->Channels() = {1, 3};
    CScrCollectedData data(nullptr);
    auto summary = MakeSummary({u"Continuous"}, {"a * 2"});
    std::unique_ptr<CScrRptPageView> page = summary->GetSubReports()[0]->CreateView(
        &window, host, QRect(), *continuous, data.GetTable(0), nullptr);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(ScrViewColumnTexts(dynamic_cast<CScrSummarySubRptView*>(page.get())->GetTable(), 1)
                    .empty());
    const std::vector<uint8_t> block = scrtest::MakeBlock(0, 2, true, 0, 3, 0);
    ASSERT_TRUE(data.AddBlock(block.data(), block.size()));
    EXPECT_TRUE(ScrViewEndsWith(ScrViewResult(page.get()), " = 2.0")) << ScrViewResult(page.get());
    // Closed, the page no longer listens: a later block reaches nobody.
    page->ClosePageView();
    EXPECT_EQ(page->GetPageWindow(), nullptr);
    const std::vector<uint8_t> more = scrtest::MakeBlock(0, 2, true, 1, 3, 3);
    ASSERT_TRUE(data.AddBlock(more.data(), more.size()));
    EXPECT_TRUE(ScrViewEndsWith(ScrViewResult(page.get()), " = 2.0"));
}

}  // namespace
