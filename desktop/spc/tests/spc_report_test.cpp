// The process-control reports: their stored settings, the run over real sample files (value
// table, sort, header and data table), the control and regression charts computed on small
// hand-checked data, and the output to a file destination.
#include "desktop/spc/spc_report.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <QtTest/QTest>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "desktop/core/app_paths.h"
#include "desktop/core/datetime.h"
#include "desktop/core/log.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_header.h"
#include "desktop/report/report_table.h"
#include "desktop/reportdialogs/report_dest_dialog.h"
#include "desktop/spc/spc_charts.h"
#include "desktop/spc/spc_report_dialogs.h"
#include "desktop/viewer/report_frame.h"
#include "platform/desktop/wnd.h"
#include "spc_test_support.h"

using namespace spctest;

namespace {

class CSpcReportMessages : public CMessageSink {
public:
    int32_t ShowMessage(const CStr& text, int32_t, void*, bool) override {
        shown.push_back(text.ToUtf8());
        return 0;
    }
    std::vector<std::string> shown;
};

constexpr int64_t kT = 1700000000;
constexpr double kOff = std::numeric_limits<double>::quiet_NaN();
constexpr int16_t kMass = kSPCSampleMass;
constexpr int16_t kParam1 = 143;

// The sample files of one run: the name, the mass, user parameter 1 (NaN: switched off) and the
// analysis time.
struct SSpcSampleRow {
    const char* name;
    double mass;
    double param;
    int64_t time;
};

// The open dialog: the visible window that holds an OK button of its own (a dialog over a
// window is that window's child, so its OK is found below the window too).
QWidget* SpcModal() {
    if (QWidget* w = QApplication::activeModalWidget()) return w;
    for (QWidget* w : QApplication::topLevelWidgets())
        for (QWidget* ok : w->findChildren<QWidget*>("ctl1"))
            if (w->isVisible() && ok->window() == w) return w;
    return nullptr;
}

template <typename T = QWidget>
T* SpcControl(QWidget* dlg, int id) {
    return dlg ? dlg->findChild<T*>(QString("ctl%1").arg(id)) : nullptr;
}

class SpcReportTest : public SpcTest {
protected:
    void SetUp() override {
        SpcTest::SetUp();
        SpcApp();
        savedProgram = GetProgramFilePath();
        SetProgramFilePath(CStr(S(dir.File("6573"))));
        SetMessageSink(messages);
        CLogMessage::OpenLog();
        messages->shown.clear();
        list = std::make_unique<CGasLibSPCVarList>(&Manager(), ListSpec());
        list->AddVariable(CGasLibSPCVariable(kMass, 760, 0));
        list->AddVariable(CGasLibSPCVariable(kParam1, 760, 0));
        ASSERT_NE(list->Create(CFileSpec()), 0);
        SSPCRunHost host;
        host.addJob = [this](CInteruptFunc* job) {
            queued.push_back(job);
            return 1;
        };
        host.settingsFile = CStr(S(dir.File("6573.INI")));
        host.send = [this](std::shared_ptr<CReportModel> model, const CReportDest& d,
                           const CFileSpec& output) {
            sent.push_back({std::move(model), d, output});
        };
        SetSPCRunHost(host);
    }
    void TearDown() override {
        EXPECT_EQ(dialogsAwaited, 0) << "a dialog the test waited for never opened";
        dialogActions.reset();
        for (CInteruptFunc* job : queued) job->Discard();
        queued.clear();
        sent.clear();
        SetSPCRunHost(SSPCRunHost());
        CLogger::Instance().Shutdown();
        SetMessageSink(nullptr);
        SetProgramFilePath(savedProgram);
        list.reset();
        SpcTest::TearDown();
    }

    CFileSpec ListSpec() { return CFileSpec(S(dir.File("SPC_DATA.dat"))); }

    void MakeSpcSample(const SSpcSampleRow& row) {
        CGasAdsSample s(&Manager(), Data(row.name), kAccessExclusive);
        ASSERT_TRUE(s.IsComplete());
        Info(s).Mass.SampleMass = row.mass;
        Info(s).UserParameters.At(0).Unused = std::isnan(row.param) ? 1 : 0;
        Info(s).UserParameters.At(0).Value = std::isnan(row.param) ? 0 : row.param;
        auto* cd = s.GetCollectedData();
        cd->AddPoPoint(0, 760.0, 1);
        cd->AddPoint(0, 50.0, 10.0, 0, true);
        cd->RecalculateWithReportOptions();
        s.SetStartTime(row.time);
        s.SetSampleState(kStateComplete);
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }

    template <typename Report>
    std::unique_ptr<Report> NewReport() {
        return std::make_unique<Report>(ListSpec(), list->Clone(), &maker);
    }

    void UseSamples(CSPCReport& r, const std::vector<SSpcSampleRow>& rows) {
        for (const SSpcSampleRow& row : rows) {
            MakeSpcSample(row);
            r.samples.files.Append(Data(row.name));
        }
    }

    // Runs the queued job to its end.
    void Drain() {
        ASSERT_EQ(queued.size(), 1u);
        CInteruptFunc* job = queued.front();
        queued.clear();
        for (int guard = 0; job && guard < 1000; ++guard) job = job->Step();
        ASSERT_EQ(job, nullptr);
    }

    // Runs the report and answers the model it sent.
    std::shared_ptr<CReportModel> RunReport(std::unique_ptr<CSPCReport> report) {
        report.release()->Run();
        Drain();
        if (sent.size() != 1) return nullptr;
        return sent.front().model;
    }

    template <typename T>
    static std::vector<T*> Items(const CReportTypeData* section) {
        std::vector<T*> out;
        for (size_t i = 0; i < section->GetItemCount(); ++i)
            if (auto* item = dynamic_cast<T*>(section->GetItem(i))) out.push_back(item);
        return out;
    }
    static std::vector<double> Horizontal(const CReportGraphData* g) {
        std::vector<double> out;
        for (size_t i = 0; i < g->GetOverlayCount(); ++i) {
            const CRSGraphOverlayData* o = g->GetOverlay(i);
            EXPECT_DOUBLE_EQ(o->m_curve.GetCoefficient(1), 0);
            out.push_back(o->m_curve.GetCoefficient(0));
        }
        return out;
    }
    static std::vector<std::string> Cells(const CReportTableData* t) {
        std::vector<std::string> out;
        for (size_t i = 0; i < t->GetColumnCount(); ++i)
            out.push_back(t->GetColumn(i)->GetCellText(0).ToUtf8());
        return out;
    }

    // Runs `act` on the dialog the test opens next, then closes it with the button `close` (1 OK,
    // 2 Cancel) unless `act` answers false. The action belongs to the test: a dialog that never
    // opens fails this test at its end instead of leaving the action to fire inside a later
    // test's dialog.
    void SpcOnDialog(std::function<bool(QWidget*)> act, int close);

    struct SSent {
        std::shared_ptr<CReportModel> model;
        CReportDest destination;
        CFileSpec output;
    };
    CStr savedProgram;
    std::shared_ptr<CSpcReportMessages> messages = std::make_shared<CSpcReportMessages>();
    std::unique_ptr<CGasLibSPCVarList> list;
    CGasLibSPCDataMaker maker;
    std::vector<CInteruptFunc*> queued;
    std::vector<SSent> sent;
    int dialogsAwaited = 0;
    std::unique_ptr<QObject> dialogActions = std::make_unique<QObject>();
};

// The control chart's data: list order differs from date order and one sample lacks the
// parameter. By date: b (2), c (none), d (4), a (6).
const std::vector<SSpcSampleRow> kControlRows = {
    {"a.smp", 1.0, 6, kT + 300},
    {"b.smp", 1.0, 2, kT + 100},
    {"d.smp", 1.0, 4, kT + 250},
    {"c.smp", 1.0, kOff, kT + 200},
};

}  // namespace

TEST_F(SpcReportTest, NeverSavedSettingsStartFromTheKindsDefaults) {
    auto control = NewReport<CSPCControl>();
    auto regression = NewReport<CSPCRegression>();
    EXPECT_EQ(control->title.ToUtf8(), "Control Chart");
    EXPECT_EQ(regression->title.ToUtf8(), "Regression Chart");
    for (CSPCReport* r :
         {static_cast<CSPCReport*>(control.get()), static_cast<CSPCReport*>(regression.get())}) {
        EXPECT_EQ(r->titleOn, 1);
        EXPECT_EQ(r->logoOn, 1);
        EXPECT_EQ(r->logoFile.ToUtf8(), "qvxlogo.emf");
        EXPECT_DOUBLE_EQ(r->logoHeight, 0.25);
        EXPECT_DOUBLE_EQ(r->logoWidth, 2.0);
        EXPECT_EQ(r->printTable, 0);
        EXPECT_EQ(r->recalculate, 0);
        EXPECT_EQ(r->samples.GetSampleCount(), 0u);
    }
    EXPECT_EQ(control->graphs[0].sigma, 3);
    EXPECT_EQ(regression->axes[0].axisOptions.Automatic, 1);
    // An axis defaults to the whole range of its number format (a generic value's: +-10,000).
    EXPECT_DOUBLE_EQ(regression->axes[0].axisOptions.Minimum.GetValue(), -10000);
    EXPECT_DOUBLE_EQ(regression->axes[0].axisOptions.Maximum.GetValue(), 10000);
}

TEST_F(SpcReportTest, SavedSettingsComeBackAndAVariableNoLongerOfferedResetsItsGraph) {
    {
        auto r = NewReport<CSPCControl>();
        r->title = CStr(u"Line 3");
        r->printTable = 1;
        r->logoHeight = 1.5;
        r->sortOrder = CSPCSampleList::ElapsedDays;
        r->samples.files.Append(Data("x.smp"));
        r->samples.useAllSamples = 1;
        r->graphs[0].variable = list->GetVariable(2).Clone();
        r->graphs[0].limit = CControlGraph::LimitValues;
        r->graphs[0].upperLimit = 9;
        r->graphs[1].variable = std::make_unique<CGasLibSPCVariable>(kSPCPo, 760, 0);
        r->graphs[1].center = CControlGraph::CenterValue;
        ASSERT_NE(r->Create(r->GetFileSpec()), 0);
        // The regression chart keeps its own record beside it.
        auto g = NewReport<CSPCRegression>();
        g->labelPoints = 1;
        g->axes[0].variable = list->GetVariable(1).Clone();
        g->axes[2].variable = std::make_unique<CGasLibSPCVariable>(kSPCPo, 760, 0);
        g->axes[2].axisOptions.Automatic = 0;
        ASSERT_NE(g->Create(g->GetFileSpec()), 0);
    }
    // The variable list shares the file: its own saves keep the reports' records.
    ASSERT_NE(list->Create(CFileSpec()), 0);
    auto r = NewReport<CSPCControl>();
    EXPECT_EQ(r->title.ToUtf8(), "Line 3");
    EXPECT_EQ(r->printTable, 1);
    EXPECT_DOUBLE_EQ(r->logoHeight, 1.5);
    EXPECT_EQ(r->sortOrder, CSPCSampleList::ElapsedDays);
    ASSERT_EQ(r->samples.GetSampleCount(), 1u);
    EXPECT_EQ(r->samples.GetFileSpec(0).GetFullPath(), Data("x.smp").GetFullPath());
    EXPECT_EQ(r->samples.useAllSamples, 1);
    EXPECT_EQ(r->graphs[0].variable->type, kParam1);
    EXPECT_EQ(r->graphs[0].limit, CControlGraph::LimitValues);
    EXPECT_EQ(r->graphs[0].upperLimit, 9);
    // Po is not in the list: its whole graph is back at the defaults.
    EXPECT_EQ(r->graphs[1].variable->type, 0);
    EXPECT_EQ(r->graphs[1].center, CControlGraph::CenterNone);

    auto g = NewReport<CSPCRegression>();
    EXPECT_EQ(g->labelPoints, 1);
    EXPECT_EQ(g->axes[0].variable->type, kMass);
    // Only the variable is reset; the axis keeps its options.
    EXPECT_EQ(g->axes[2].variable->type, 0);
    EXPECT_EQ(g->axes[2].axisOptions.Automatic, 0);
}

TEST_F(SpcReportTest, StoredFormOfTheSampleList) {
    CSPCSampleList samples(&maker);
    samples.useAllSamples = 1;
    samples.files.Append(CFileSpec(u"/d/a.smp"));
    COutStream out;
    ASSERT_NE(samples.Write(out), 0);
    const std::vector<uint8_t>& bytes = out.Bytes();
    ASSERT_EQ(bytes.size(), samples.GetDataSize());
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 1);  // useAllSamples
    EXPECT_EQ(bytes[3], 1);  // the file table's version
    EXPECT_EQ(bytes[4], 1);  // one file

    // Version 1 had a text between the flag and the table: it is read and dropped.
    std::vector<uint8_t> old(bytes.begin(), bytes.begin() + 3);
    old[0] = 1;
    COutStream text;
    CStr(u"gone").Write(text);
    old.insert(old.end(), text.Bytes().begin(), text.Bytes().end());
    old.insert(old.end(), bytes.begin() + 3, bytes.end());
    CSPCSampleList back(&maker);
    CInStream in(old.data(), old.size());
    ASSERT_NE(back.Read(in), 0);
    EXPECT_EQ(back.useAllSamples, 1);
    ASSERT_EQ(back.GetSampleCount(), 1u);
    EXPECT_EQ(back.GetFileSpec(0).GetFullPath().ToUtf8(), "/d/a.smp");
    COutStream again;
    back.Write(again);
    EXPECT_EQ(again.Bytes(), bytes) << "the next save writes version 2 without the text";

    // A version it does not know leaves the list empty.
    std::vector<uint8_t> newer = bytes;
    newer[0] = 3;
    CInStream in3(newer.data(), newer.size());
    back.Read(in3);
    EXPECT_EQ(back.GetSampleCount(), 0u);
}

TEST_F(SpcReportTest, ControlChartOverRealSamplesGivesPointsLimitsAndStatistics) {
    auto r = NewReport<CSPCControl>();
    UseSamples(*r, kControlRows);
    r->samples.files.Append(Data("missing.smp"));  // cannot be opened: a row without values
    r->graphs[0].variable = list->GetVariable(2).Clone();
    r->graphs[0].center = CControlGraph::CenterMean;
    r->graphs[0].limit = CControlGraph::LimitSigma;
    r->printTable = 1;
    auto model = RunReport(std::move(r));
    ASSERT_TRUE(model);
    ASSERT_EQ(model->GetSectionCount(), 2u);

    const CReportTypeData* charts = model->GetSection(0);
    auto graphs = Items<CReportGraphData>(charts);
    ASSERT_EQ(graphs.size(), 1u);
    const CReportGraphData* g = graphs[0];
    EXPECT_EQ(g->GetRect().bottom, 650);
    ASSERT_EQ(g->GetCurveCount(), 1u);
    // The missing file sorts first (time 0); then b, c (no value), d, a.
    EXPECT_EQ(g->GetCurve(0)->GetColumn(0)->GetNumbers(), (std::vector<double>{2, 4, 5}));
    EXPECT_EQ(g->GetCurve(0)->GetColumn(1)->GetNumbers(), (std::vector<double>{2, 4, 6}));
    const CRSGraphAxisData* x = g->FindAxis(1);
    ASSERT_TRUE(x);
    // Sample numbers on a linear axis in their own direction, over the manual range 0 .. n + 1.
    EXPECT_EQ(x->m_options[0], 1) << "linear";
    EXPECT_EQ(x->m_options[1], 0) << "manual minimum";
    EXPECT_EQ(x->m_options[2], 0) << "manual maximum";
    EXPECT_EQ(x->m_furtherBytes[0], 0) << "not reversed";
    EXPECT_DOUBLE_EQ(x->m_storedMin, 0);
    EXPECT_DOUBLE_EQ(x->m_storedMax, 6);
    // Mean 4, s = sqrt(((4+16+36) - 3*16) / 2) = 2: centre 4, limits 4 +- 3*2.
    EXPECT_EQ(Horizontal(g), (std::vector<double>{4, 10, -2}));
    // The automatic y axis takes in the points and both limit lines with room beyond them, so
    // that neither the lower limit nor an extreme point lies on the frame: -2 to 10 with 5 % of
    // the span (0.6) beyond each, rounded out to steps of 5 (13.2 / 5 = 2.64 -> 5): -5 to 15.
    const CRSGraphAxisData* y = g->FindAxis(2);
    ASSERT_TRUE(y);
    EXPECT_DOUBLE_EQ(y->m_storedMin, -5);
    EXPECT_DOUBLE_EQ(y->m_storedMax, 15);
    auto tables = Items<CReportTableData>(charts);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(Cells(tables[0]),
              (std::vector<std::string>{"Mean: 4", "Standard deviation: 2",
                                        "Coefficient of variation (s/mean): 0.5", "Values: 3"}));
    // The file that could not be opened is named below the statistics.
    ASSERT_EQ(tables[1]->GetColumnCount(), 1u);
    EXPECT_EQ(tables[1]->GetColumn(0)->GetCellText(0).ToUtf8(),
              "missing.smp: cannot be read as a sample");

    // Header: first and last analysis of the run (the missing file has no time).
    const CReportHeaderData* header = charts->GetHeader();
    ASSERT_TRUE(header);
    auto texts = [&](uint32_t id) {
        std::vector<std::string> out;
        for (const CStr& s : header->GetHeaderColumn(id)->GetTexts()) out.push_back(s.ToUtf8());
        return out;
    };
    CDateTime first, last;
    first.SetTime(kT + 100);
    last.SetTime(kT + 300);
    EXPECT_EQ(texts(0xFF0007), (std::vector<std::string>{"First analysis:", "Report date:"}));
    EXPECT_EQ(texts(0xFF0008)[0], first.GetDateTimeText().ToUtf8());
    EXPECT_EQ(texts(0xFF0009), (std::vector<std::string>{"Last analysis:"}));
    EXPECT_EQ(texts(0xFF000A), (std::vector<std::string>{last.GetDateTimeText().ToUtf8()}));

    // The data table: one row per file in sorted order, NaN where a value is missing.
    auto data = Items<CReportTableData>(model->GetSection(1));
    ASSERT_EQ(data.size(), 1u);
    const CReportTableData* t = data[0];
    ASSERT_EQ(t->GetColumnCount(), 5u);
    EXPECT_EQ(t->GetColumn(1)->GetCellText(0).ToUtf8(), "missing.smp");
    EXPECT_EQ(t->GetColumn(1)->GetCellText(1).ToUtf8(), "b.smp");
    EXPECT_EQ(t->GetColumn(1)->GetCellText(4).ToUtf8(), "a.smp");
    EXPECT_EQ(t->GetColumn(3)->GetCellText(0).ToUtf8(), "(none)");
    const auto& values = t->GetColumn(4)->m_column->GetNumbers();
    ASSERT_EQ(values.size(), 5u);
    EXPECT_TRUE(std::isnan(values[0]));
    EXPECT_EQ(values[1], 2);
    EXPECT_TRUE(std::isnan(values[2]));
    EXPECT_EQ(values[4], 6);
}

TEST_F(SpcReportTest, ControlChartXValuesFollowTheSortOrder) {
    struct SCase {
        int16_t sort;
        std::vector<double> x;
    } cases[] = {
        {CSPCSampleList::ByDate, {1, 3, 4}},
        {CSPCSampleList::ByName, {1, 2, 4}},  // a (6), b (2), c (none), d (4)
        {CSPCSampleList::ElapsedMinutes, {1, 1 + 150.0 / 60, 1 + 200.0 / 60}},
        {CSPCSampleList::ElapsedDays, {1, 1 + 150.0 / 86400, 1 + 200.0 / 86400}},
        {CSPCSampleList::DecimalYear,
         {(kT + 100 - 63072000.0) / 86400 / 365.25 + 1972,
          (kT + 250 - 63072000.0) / 86400 / 365.25 + 1972,
          (kT + 300 - 63072000.0) / 86400 / 365.25 + 1972}},
    };
    bool first = true;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.sort);
        sent.clear();
        auto r = NewReport<CSPCControl>();
        if (first)
            UseSamples(*r, kControlRows);
        else
            for (const auto& row : kControlRows) r->samples.files.Append(Data(row.name));
        first = false;
        r->sortOrder = c.sort;
        r->graphs[2].variable = list->GetVariable(2).Clone();
        auto model = RunReport(std::move(r));
        ASSERT_TRUE(model);
        auto graphs = Items<CReportGraphData>(model->GetSection(0));
        ASSERT_EQ(graphs.size(), 1u);
        const auto& xs = graphs[0]->GetCurve(0)->GetColumn(0)->GetNumbers();
        ASSERT_EQ(xs.size(), 3u);
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(xs[i], c.x[i], 1e-9);
        if (c.sort == CSPCSampleList::ByName) {
            EXPECT_EQ(graphs[0]->GetCurve(0)->GetColumn(1)->GetNumbers(),
                      (std::vector<double>{6, 2, 4}));
        }
        // Graph 3 alone: graph 1's settings (no lines) apply to the single run variable.
        EXPECT_EQ(graphs[0]->GetOverlayCount(), 0u);
    }
}

TEST_F(SpcReportTest, ControlStatisticsAtTheirEdges) {
    struct SCase {
        const char* what;
        std::vector<double> y;
        double mean, s, cv;
    } cases[] = {
        {"one value", {5}, 5, 0, 0},
        {"all equal", {0.1, 0.1, 0.1}, 0.1, 0, 0},
        {"mean 0", {-1, 1}, 0, std::sqrt(2.0), 0},
        {"2 4 6", {2, 4, 6}, 4, 2, 0.5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        double sum = 0, sq = 0;
        for (double y : c.y) sum += y, sq += y * y;
        const SControlStats st = ComputeControlStats(static_cast<int>(c.y.size()), sum, sq);
        EXPECT_NEAR(st.mean, c.mean, 1e-12);
        EXPECT_NEAR(st.s, c.s, 1e-7);
        EXPECT_NEAR(st.cv, c.cv, 1e-12);
    }
}

TEST_F(SpcReportTest, RegressionStatisticsAtTheirEdges) {
    struct SCase {
        const char* what;
        std::vector<std::pair<double, double>> points;
        double slope, intercept, r;
    } cases[] = {
        {"rising line", {{1, 3}, {2, 5}, {4, 9}}, 2, 1, 1},
        {"falling line", {{1, -1}, {2, -3}, {3, -5}}, -2, 1, -1},
        {"all x equal", {{2, 1}, {2, 3}, {2, 8}}, 0, 4, 0},
        {"all y equal", {{1, 7}, {2, 7}, {5, 7}}, 0, 7, 0},
        {"one point", {{3, 4}}, 0, 4, 0},
        {"scattered", {{1, 2}, {2, 3}, {3, 5}, {4, 6}}, 1.4, 0.5, 7 / std::sqrt(50.0)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SRegressionSums sums;
        for (auto [x, y] : c.points) sums.Add(x, y);
        const SRegressionStats st = ComputeRegressionStats(sums);
        EXPECT_NEAR(st.slope, c.slope, 1e-12);
        EXPECT_NEAR(st.intercept, c.intercept, 1e-12);
        EXPECT_NEAR(st.r, c.r, 1e-12);
        EXPECT_EQ(st.n, static_cast<int>(c.points.size()));
    }
}

TEST_F(SpcReportTest, RegressionChartFitsTheCommonPointsAndLabelsTheirPositions) {
    auto r = NewReport<CSPCRegression>();
    // x = mass, y = parameter 1: (1, 2), (2, 3), (3, 5), (4, 6) and one sample without y.
    UseSamples(*r, {{"r1.smp", 3, 5, kT + 30},
                    {"r2.smp", 1, 2, kT + 10},
                    {"r3.smp", 9, kOff, kT + 15},
                    {"r4.smp", 4, 6, kT + 40},
                    {"r5.smp", 2, 3, kT + 20}});
    r->labelPoints = 1;
    r->axes[0].variable = list->GetVariable(1).Clone();
    r->axes[2].variable = list->GetVariable(2).Clone();  // y 1 none, y 2 set
    r->axes[1].axisOptions.Automatic = 0;
    r->axes[1].axisOptions.Minimum.SetValue(1);
    r->axes[1].axisOptions.Maximum.SetValue(7);
    auto model = RunReport(std::move(r));
    ASSERT_TRUE(model);
    auto graphs = Items<CReportGraphData>(model->GetSection(0));
    ASSERT_EQ(graphs.size(), 1u);
    const CReportGraphData* g = graphs[0];
    EXPECT_EQ(g->GetRect().bottom, 650);
    const CRSGraphCurveData* curve = g->GetCurve(0);
    EXPECT_EQ(curve->GetColumn(0)->GetNumbers(), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(curve->GetColumn(1)->GetNumbers(), (std::vector<double>{2, 3, 5, 6}));
    // Positions in the full date order: r2, r3 (no y), r5, r1, r4.
    ASSERT_TRUE(curve->GetColumn(3));
    std::vector<std::string> labels;
    for (const CStr& s : curve->GetColumn(3)->GetTexts()) labels.push_back(s.ToUtf8());
    EXPECT_EQ(labels, (std::vector<std::string>{"1", "3", "4", "5"}));
    // Each label sits beside its marker (anchor 4 of the 3 x 3 grid would centre it on it), and
    // nothing joins the points by a smoothed line.
    EXPECT_NE(curve->m_styleByte44, 4);
    EXPECT_EQ(curve->m_styleByte44 / 3, 1) << "level with its point";
    EXPECT_EQ(curve->m_styleByte18, 0);
    // Run variable 1 is y 2: it is scaled by axis slot 1's options.
    const CRSGraphAxisData* y = g->FindAxis(2);
    ASSERT_TRUE(y);
    EXPECT_EQ(y->m_options[0], 1) << "linear";
    EXPECT_EQ(y->m_options[1], 0) << "manual minimum";
    EXPECT_EQ(y->m_options[2], 0) << "manual maximum";
    EXPECT_EQ(y->m_furtherBytes[0], 0) << "not reversed";
    EXPECT_DOUBLE_EQ(y->m_storedMin, 1);
    EXPECT_DOUBLE_EQ(y->m_storedMax, 7);
    // The automatic x axis (masses 1 to 4) leaves room beyond its extreme points: 5 % of the
    // span (0.15) beyond each, rounded out to whole steps (3.3 / 5 = 0.66 -> 1): 0 to 5.
    const CRSGraphAxisData* x = g->FindAxis(1);
    ASSERT_TRUE(x);
    EXPECT_DOUBLE_EQ(x->m_storedMin, 0);
    EXPECT_DOUBLE_EQ(x->m_storedMax, 5);
    ASSERT_EQ(g->GetOverlayCount(), 1u);
    EXPECT_NEAR(g->GetOverlay(0)->m_curve.GetCoefficient(1), 1.4, 1e-12);
    EXPECT_NEAR(g->GetOverlay(0)->m_curve.GetCoefficient(0), 0.5, 1e-12);
    auto tables = Items<CReportTableData>(model->GetSection(0));
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(Cells(tables[0]),
              (std::vector<std::string>{"Slope: 1.4", "Intercept: 0.5",
                                        "Correlation coefficient: 0.989949", "Points: 4"}));
}

TEST_F(SpcReportTest, ThreeVariablesShareTheHeightAndAGraphWithoutValuesStaysEmpty) {
    auto r = NewReport<CSPCControl>();
    UseSamples(*r, {{"e.smp", 0.5, kOff, kT}});
    r->graphs[0].variable = list->GetVariable(1).Clone();
    r->graphs[1].variable = list->GetVariable(2).Clone();
    r->graphs[2].variable = list->GetVariable(1).Clone();
    auto model = RunReport(std::move(r));
    ASSERT_TRUE(model);
    auto graphs = Items<CReportGraphData>(model->GetSection(0));
    ASSERT_EQ(graphs.size(), 3u);
    for (const CReportGraphData* g : graphs) EXPECT_EQ(g->GetRect().bottom, 216);
    EXPECT_EQ(graphs[0]->GetCurveCount(), 1u);
    EXPECT_EQ(graphs[1]->GetCurveCount(), 0u) << "no sample has the parameter";
    EXPECT_EQ(graphs[1]->GetAxisCount(), 0u);
    EXPECT_EQ(Items<CReportTableData>(model->GetSection(0)).size(), 2u);
}

TEST_F(SpcReportTest, ModelTitleFollowsTheDestinationKind) {
    for (uint16_t kind : {CReportDest::kScreen, CReportDest::kFile}) {
        sent.clear();
        auto r = NewReport<CSPCRegression>();
        UseSamples(*r, {{"m.smp", 1, 1, kT}});
        r->destination.kind = kind;
        auto model = RunReport(std::move(r));
        ASSERT_TRUE(model);
        EXPECT_EQ(model->GetTitle().ToUtf8(),
                  kind == CReportDest::kScreen ? "SPC Report - Regression Chart" : "SPC Report");
    }
}

TEST_F(SpcReportTest, NoOutputFolderWarnsAndSendsNothing) {
    auto r = NewReport<CSPCControl>();
    r->samples.useAllSamples = 1;
    r->samples.SetDataFolder(CStr(S(dir.File("empty/"))));
    r->graphs[0].variable = list->GetVariable(1).Clone();
    r.release()->Run();
    Drain();
    EXPECT_TRUE(sent.empty());
    ASSERT_EQ(messages->shown.size(), 1u);
    EXPECT_NE(messages->shown[0].find("does not exist"), std::string::npos);
}

TEST_F(SpcReportTest, UseAllSamplesTakesTheCompleteSamplesOfTheDataFolder) {
    // The program lists the files of its own family (kind 2, as the data maker's).
    Manager().SetFamilyFilters({SFileAttrFilter(kAttrFamily, CStr(u"6573"), 2)});
    MakeSpcSample({"u1.smp", 1, 2, kT + 1});
    MakeSpcSample({"u2.smp", 2, 3, kT + 2});
    {
        CGasAdsSample s(&Manager(), Data("u2.smp"), kAccessExclusive);
        s.SetSampleState(kStateNoData);
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    // Files the listing drops because they do not read: a copy of u1 with one byte in a
    // thousand changed from offset 2000 on (it opens, but its attributes do not read) and an
    // empty one (it does not open at all).
    QFile whole(QString::fromStdString(dir.File("data/u1.smp")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    QByteArray damaged = whole.readAll();
    ASSERT_GT(damaged.size(), 4000);
    for (qsizetype at = 2000; at < damaged.size(); at += 1000) damaged[at] = char(~damaged[at]);
    for (const auto& [name, bytes] :
         {std::pair{"u3.smp", damaged}, std::pair{"u4.smp", QByteArray()}}) {
        QFile f(QString::fromStdString(dir.File(std::string("data/") + name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    auto r = NewReport<CSPCControl>();
    r->samples.useAllSamples = 1;
    r->samples.SetDataFolder(CStr(S(dir.File("data/"))));
    r->samples.files.Append(Data("ignored.smp"));
    r->graphs[0].variable = list->GetVariable(2).Clone();
    auto model = RunReport(std::move(r));
    ASSERT_TRUE(model);
    auto graphs = Items<CReportGraphData>(model->GetSection(0));
    ASSERT_EQ(graphs.size(), 1u);
    EXPECT_EQ(graphs[0]->GetCurve(0)->GetColumn(1)->GetNumbers(), (std::vector<double>{2}));
    EXPECT_EQ(sent.front().output.GetFileName().ToUtf8(), "SPCReport.smp");
    // The two that do not read are named with their reasons; the sample that is not complete is
    // left out without a word, as the listing leaves it out.
    auto tables = Items<CReportTableData>(model->GetSection(0));
    ASSERT_EQ(tables.size(), 2u);
    ASSERT_EQ(tables[1]->GetColumnCount(), 1u);
    std::vector<std::string> named;
    for (size_t row = 0; row < tables[1]->GetColumn(0)->GetRowCount(); ++row)
        named.push_back(tables[1]->GetColumn(0)->GetCellText(row).ToUtf8());
    EXPECT_EQ(named, (std::vector<std::string>{"u3.smp: damaged, not every record of it reads",
                                               "u4.smp: cannot be read as a sample"}));
}

TEST_F(SpcReportTest, TheSaveQuestionAndItsSettings) {
    struct SCase {
        const char* what;
        int16_t recalculate;
        const char* ini;  // initial settings
        bool answer, dontAsk;
        bool asked;
        int16_t write;
        const char* after;  // "" when the file must stay untouched
    } cases[] = {
        {"no recalculation", 0, "", true, false, false, 0, ""},
        {"asked, yes", 1, "", true, false, true, 1, "1 1"},
        {"asked, no, never again", 1, "", false, true, true, 0, "0 0"},
        {"stored answer decides", 1, "[public]\nAskAboutSPCWrite=0\nWriteSPCRecalc=0\n", true,
         false, false, 0, "0 0"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string ini = dir.File("6573.INI");
        QFile::remove(QString::fromStdString(ini));
        if (*c.ini) {
            QFile f(QString::fromStdString(ini));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.ini);
        }
        bool asked = false;
        SSPCRunHost host = GetSPCRunHost();
        host.askSaveRecalculated = [&](bool& dontAsk) {
            asked = true;
            dontAsk = c.dontAsk;
            return c.answer;
        };
        CSPCReport* seen = nullptr;
        int16_t write = -1;
        host.addJob = [&](CInteruptFunc* job) {
            write = seen->writeRecalculated;
            job->Discard();
            return 1;
        };
        SetSPCRunHost(host);
        auto r = NewReport<CSPCControl>();
        r->recalculate = c.recalculate;
        seen = r.get();
        r.release()->Run();
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(write, c.write);
        CProfileFile p{CStr(S(ini))};
        if (!*c.after) {
            EXPECT_FALSE(p.Exists());
            continue;
        }
        int32_t a = -1, w = -1;
        p.ReadIntIn(CProfileFile::kPublic, CStr(u"AskAboutSPCWrite"), a, -1);
        p.ReadIntIn(CProfileFile::kPublic, CStr(u"WriteSPCRecalc"), w, -1);
        EXPECT_EQ(std::to_string(a) + " " + std::to_string(w), c.after);
    }
}

TEST_F(SpcReportTest, PrintJobWritesTheReportToAFileDestination) {
    SSPCRunHost host = GetSPCRunHost();
    host.send = nullptr;  // through the report viewer
    SetSPCRunHost(host);
    std::filesystem::create_directories(dir.File("out"));
    auto r = NewReport<CSPCControl>();
    UseSamples(*r, kControlRows);
    r->graphs[0].variable = list->GetVariable(2).Clone();
    r->title = CStr(u"Weekly check");
    r->destination.kind = CReportDest::kFile;
    r->destination.fileFormat = CReportDest::kText;
    r->destination.SetFilePath(CStr(S(dir.File("out/*.TXT"))));
    r.release()->Run();
    Drain();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QFile f(QString::fromStdString(dir.File("out/SPCReport.TXT")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QString text = QString::fromUtf16(
        reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_TRUE(text.contains("Weekly check"));
    EXPECT_TRUE(text.contains("Mean: 4"));
}

// ---- the settings dialogs ----

namespace {

void SpcReportTest::SpcOnDialog(std::function<bool(QWidget*)> act, int close) {
    ++dialogsAwaited;
    QTimer::singleShot(0, dialogActions.get(), [this, act, close] {
        --dialogsAwaited;
        QWidget* dlg = SpcModal();
        ASSERT_TRUE(dlg);
        if (!act(dlg)) return;
        if (auto* b = SpcControl<QAbstractButton>(dlg, close)) b->click();
    });
}

}  // namespace

TEST_F(SpcReportTest, ControlDialogRefusesOkWithoutVariableAndCancelRestoresTheDestination) {
    auto r = NewReport<CSPCControl>();
    r->samples.files.Append(Data("x.smp"));
    const CStr before = r->destination.GetFile().GetFullPath();
    std::string warned;
    SpcOnDialog(
        [&](QWidget* dlg) {
            // The wildcard stem of a new report's file became "SPCReport" beside the samples.
            auto* name = SpcControl<QLineEdit>(dlg, kCtlDestName);
            EXPECT_TRUE(name && name->text() == "SPCReport");
            SpcControl<QAbstractButton>(dlg, 1)->click();
            EXPECT_EQ(SpcModal(), dlg) << "no graph has a variable: the dialog stays";
            if (!messages->shown.empty()) warned = messages->shown.back();
            // Title field follows its box.
            auto* title = SpcControl(dlg, kCtlSPCTitle);
            EXPECT_TRUE(title->isEnabled());
            SpcControl<QAbstractButton>(dlg, kCtlSPCTitleOn)->click();
            EXPECT_FALSE(title->isEnabled());
            return true;
        },
        2);
    EXPECT_FALSE(r->EditSettings(nullptr));
    EXPECT_EQ(warned, "Choose at least one variable to chart.");
    EXPECT_EQ(r->destination.GetFile().GetStem().ToUtf8(), "*")
        << "Cancel puts back the destination as it was before the stem was filled in";
    EXPECT_EQ(r->destination.GetFile().GetFolder(), Data("x.smp").GetFolder())
        << "in the folder of the first sample";
    EXPECT_NE(before.ToUtf8(), "");
}

// A program whose SPC options were never chosen offers no variable: each chart's dialog then
// says where the variables are chosen. Once the list offers variables the hint is gone.
TEST_F(SpcReportTest, AChartsDialogPointsToTheSPCOptionsWhileNoVariableIsOffered) {
    std::vector<std::unique_ptr<CSPCReport>> reports;
    reports.push_back(NewReport<CSPCControl>());
    reports.push_back(NewReport<CSPCRegression>());
    for (auto& r : reports) {
        for (const bool offered : {false, true}) {
            SCOPED_TRACE(offered);
            if (!offered) r->variables->ResetToNone();
            r->variables->AddVariable(CGasLibSPCVariable(kMass, 760, 0));
            if (!offered) r->variables->ResetToNone();
            r->samples.files.Append(Data("x.smp"));
            bool shown = offered;
            QString text;
            SpcOnDialog(
                [&](QWidget* dlg) {
                    QWidget* hint = SpcControl(dlg, kCtlSPCNoVariables);
                    shown = hint && hint->isVisible();
                    if (hint) text = GetWindowText(hint);
                    return true;
                },
                2);
            EXPECT_FALSE(r->EditSettings(nullptr));
            EXPECT_EQ(shown, !offered);
            if (!offered) {
                EXPECT_TRUE(text.contains(QStringLiteral("Options > SPC Options")))
                    << text.toStdString();
            }
        }
    }
}

TEST_F(SpcReportTest, ControlGraphDialogTakesTheChosenVariableAndSettingsOnlyOnOk) {
    // The graph dialog opens only from inside the control chart's dialog, whose opening registers
    // the forms; opened on its own here, the test registers them itself.
    RegisterSPCReportTemplates();
    CControlGraph graph;
    for (int close : {2, 1}) {
        SpcOnDialog(
            [&](QWidget* dlg) {
                auto* combo = SpcControl<QComboBox>(dlg, kCtlSPCGraphVariable);
                EXPECT_TRUE(combo && combo->count() == 3);
                if (combo) combo->setCurrentIndex(2);
                auto* value = SpcControl(dlg, kCtlSPCCenterValue);
                EXPECT_FALSE(value->isEnabled());
                SpcControl<QAbstractButton>(dlg, kCtlSPCCenterFirst + 2)->click();
                EXPECT_TRUE(value->isEnabled());
                SpcControl<QAbstractButton>(dlg, kCtlSPCLimitFirst + 1)->click();
                return true;
            },
            close);
        CControlGraphEdit edit(nullptr, graph, *list, 0);
        EXPECT_EQ(edit.RunModal(), close == 1);
        if (close == 2) {
            EXPECT_EQ(graph.variable->type, 0);
            EXPECT_EQ(graph.center, CControlGraph::CenterNone);
        }
    }
    EXPECT_EQ(graph.variable->type, kParam1);
    EXPECT_EQ(graph.center, CControlGraph::CenterValue);
    EXPECT_EQ(graph.limit, CControlGraph::LimitSigma);
}

TEST_F(SpcReportTest, RegressionDialogNeedsXAndAYAndSamples) {
    auto r = NewReport<CSPCRegression>();
    std::vector<std::string> warned;
    SpcOnDialog(
        [&](QWidget* dlg) {
            SpcControl<QComboBox>(dlg, kCtlSPCAxisVariable)->setCurrentIndex(1);
            SpcControl<QAbstractButton>(dlg, 1)->click();
            EXPECT_EQ(SpcModal(), dlg);
            SpcControl<QComboBox>(dlg, kCtlSPCAxisVariable + 2)->setCurrentIndex(2);
            SpcControl<QAbstractButton>(dlg, 1)->click();
            EXPECT_EQ(SpcModal(), dlg) << "no samples and not all of them";
            SpcControl<QAbstractButton>(dlg, kCtlSPCLabelPoints)->click();
            warned = messages->shown;
            r->samples.useAllSamples = 1;
            return true;
        },
        1);
    EXPECT_TRUE(r->EditSettings(nullptr));
    EXPECT_EQ(warned, (std::vector<std::string>{"Choose at least one variable to chart.",
                                                "Choose the samples of the report."}));
    EXPECT_EQ(r->axes[0].variable->type, kMass);
    EXPECT_EQ(r->axes[1].variable->type, 0);
    EXPECT_EQ(r->axes[2].variable->type, kParam1);
    EXPECT_EQ(r->labelPoints, 1);
}

TEST_F(SpcReportTest, SaveSettingsWritesWhatTheDialogShowsEvenWhenItIsCancelled) {
    auto r = NewReport<CSPCControl>();
    r->destination.kind = CReportDest::kFile;
    r->samples.files.Append(Data("x.smp"));
    SpcOnDialog(
        [&](QWidget* dlg) {
            auto* title = SpcControl<QLineEdit>(dlg, kCtlSPCTitle);
            title->clear();
            QTest::keyClicks(title, "Saved title");
            SpcControl<QAbstractButton>(dlg, kCtlSPCPrintTable)->click();
            SpcControl<QAbstractButton>(dlg, kCtlSPCSaveSettings)->click();
            return true;
        },
        2);
    EXPECT_FALSE(r->EditSettings(nullptr));
    auto back = NewReport<CSPCControl>();
    EXPECT_EQ(back->title.ToUtf8(), "Saved title");
    EXPECT_EQ(back->printTable, 1);
    EXPECT_EQ(back->destination.GetFile().GetStem().ToUtf8(), "SPCReport");
    ASSERT_EQ(back->samples.GetSampleCount(), 1u);
}

TEST_F(SpcReportTest, DiscardingTheRunMidwayDropsTheReportAndItsBuildJob) {
    auto r = NewReport<CSPCControl>();
    UseSamples(*r, kControlRows);
    r->graphs[0].variable = list->GetVariable(2).Clone();
    r.release()->Run();
    ASSERT_EQ(queued.size(), 1u);
    CInteruptFunc* job = queued.front();
    queued.clear();
    // Into the build, two samples read.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(job->Step(), job);
    job->Discard();
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(messages->shown.empty());
}
