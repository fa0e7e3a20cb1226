// A process-control chart made the way a user makes one: the chart command of the menu, the
// chart's dialog, its "Samples..." button and the program's file-list selector, then the chart
// page drawn in a report window of the main window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPainterPath>
#include <QSet>
#include <QSpinBox>
#include <QTreeWidget>
#include <algorithm>
#include <map>

#include "desktop/core/defaults.h"
#include "desktop/records/file_spec.h"
#include "desktop/report/report_model.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/shell/file_list_selector.h"
#include "desktop/spc/spc_manager.h"
#include "desktop/spc/spc_report_dialogs.h"
#include "desktop/spc/spc_variable.h"
#include "desktop/viewer/graph_axis_view.h"
#include "desktop/viewer/graph_views.h"
#include "desktop/viewer/graph_win.h"
#include "desktop/viewer/report_frame.h"
#include "desktop/viewer/report_item_win.h"
#include "program_fixture.h"

namespace {

class ProgramSpcTest : public ProgramTest {
protected:
    // A complete sample in the program's sample folder with its mass and user parameter 1;
    // `points` gives it a measured point with its report results, as an analysis leaves it.
    void MakeSample(const QString& name, double mass, double parameter, int64_t time,
                    bool points = false) {
        CGasAdsSample s(&App().FileSubsystem()->GetFileManager(),
                        CFileSpec(CStr::FromQString(DataFolder() + '/' + name)), kAccessExclusive);
        ASSERT_TRUE(s.IsComplete());
        if (points) {
            CGasAdsCollectedData* collected = s.GetCollectedData();
            collected->AddPoPoint(0, 760.0, 1);
            collected->AddPoint(0, 50.0, 10.0, 0, true);
            collected->RecalculateWithReportOptions();
        }
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(s.GetPart(kSubsetSampleInformation));
        ASSERT_NE(info, nullptr);
        info->Mass.SampleMass = mass;
        info->UserParameters.At(0).Unused = 0;
        info->UserParameters.At(0).Value = parameter;
        s.SetStartTime(time);
        s.SetSampleState(kStateComplete);
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    QString DataFolder() {
        return App().FileSubsystem()->GetDirectoryInfo(1).GetBrowseLocation().ToQString();
    }
    static QWidget* Control(QWidget* dialog, int id) {
        return dialog->findChild<QWidget*>(QStringLiteral("ctl%1").arg(id));
    }
    // Whether the window is the form that holds the control. The main window is the parent of
    // every dialog over it, so a control found anywhere below a window does not make that
    // window the dialog: picked instead, the main window got the dialog's OK and then, still
    // open, its Cancel, and the chart never ran.
    static bool IsFormOf(QWidget* w, int id) {
        QWidget* control = Control(w, id);
        return control != nullptr && control->window() == w;
    }
    static bool IsChartDialog(QWidget* w) { return IsFormOf(w, kCtlSPCAxisVariable); }
    static bool IsSelector(QWidget* w) {
        return dynamic_cast<CFileListSelectorForm*>(w) != nullptr;
    }
    static bool IsControlDialog(QWidget* w) { return IsFormOf(w, kCtlSPCGraph1); }
    // Presses the chart dialog's OK, as the user does; a dialog that refuses it fails the test
    // with what it said and is cancelled, so that nothing waits on it.
    void PressOk(QWidget* dialog) {
        const size_t said = m_sink->m_asked.size();
        dynamic_cast<QAbstractButton*>(Control(dialog, 1))->click();
        EXPECT_FALSE(dialog->isVisible())
            << "the chart's dialog stays open after OK; said: "
            << (m_sink->m_asked.size() > said ? m_sink->m_asked.back().text.ToUtf8() : "nothing");
        if (dialog->isVisible()) dynamic_cast<QAbstractButton*>(Control(dialog, 2))->click();
    }
    // The report window that opens after the `before` ones there were (the run goes one sample
    // per idle step); null, failing the test, when none has opened within the bound.
    CReportFrame* WaitForReport(size_t before = 0) {
        QDeadlineTimer bound(20000);
        while (frame->ReportFrames().size() <= before && !bound.hasExpired()) QTest::qWait(10);
        EXPECT_GT(frame->ReportFrames().size(), before)
            << "the chart's report window never opened; said: "
            << (m_sink->m_asked.empty() ? std::string() : m_sink->m_asked.back().text.ToUtf8());
        if (frame->ReportFrames().size() <= before) return nullptr;
        auto* report = dynamic_cast<CReportFrame*>(frame->ReportFrames().back());
        EXPECT_NE(report, nullptr);
        return report;
    }
    // Options > New Control Chart...: graph 1 plots list entry `entry` with its mean and the 3
    // sigma limits, over the files of the data folder named in `chosen` or, when none is named,
    // over every sample of the folder (the chart's saved settings, as its Save Settings button
    // leaves them); answers the chart's report window.
    CReportFrame* RunControlChart(int entry, const QStringList& chosen = {}) {
        CSPCManager* spc = GetSPCManager();
        {
            CSPCControl saved(spc->GetListSpec(), spc->GetList()->Clone(), spc->GetMaker());
            saved.graphs[0].variable =
                spc->GetList()->GetVariable(static_cast<uint16_t>(entry)).Clone();
            saved.graphs[0].center = CControlGraph::CenterMean;
            saved.graphs[0].limit = CControlGraph::LimitSigma;
            saved.samples.useAllSamples = chosen.isEmpty() ? 1 : 0;
            for (const QString& name : chosen)
                saved.samples.files.Append(CFileSpec(CStr::FromQString(DataFolder() + '/' + name)));
            EXPECT_NE(saved.Create(CFileSpec()), 0) << "the chart's settings are saved";
        }
        const size_t before = frame->ReportFrames().size();
        OnNextWindow(
            IsControlDialog, [&](QWidget* dialog) { PressOk(dialog); },
            [&] { Menu(kCmdSPCControlChart); });
        CReportFrame* report = WaitForReport(before);
        if (report) {
            report->resize(1100, 900);
            Pump();
        }
        return report;
    }
    // The first chart a report window draws, painted.
    static CReportGraphWin* DrawnChart(CReportFrame& report) {
        for (QWidget* child : report.findChildren<QWidget*>())
            if (auto* chart = dynamic_cast<CReportGraphWin*>(child)) {
                chart->grab();
                return chart;
            }
        return nullptr;
    }
    // A drawn axis: linear, its values rising rightwards (x) or upwards (y) in the plot, its
    // labels plain numbers.
    static void ExpectPlainRisingAxis(const CRSGraphAxisView& axis, bool horizontal,
                                      const char* which) {
        SCOPED_TRACE(which);
        EXPECT_FALSE(axis.IsLog());
        EXPECT_FALSE(axisrec::IsReversed(*axis.Record()));
        const int low = axis.ValueToPixel(axis.Minimum());
        const int high = axis.ValueToPixel(axis.Maximum());
        if (horizontal)
            EXPECT_LT(low, high) << "the maximum is drawn right of the minimum";
        else
            EXPECT_GT(low, high) << "the maximum is drawn above the minimum";
        for (double tick : axis.MajorTicks()) {
            const STickLabel label = axis.TickLabel(tick, axis.LabelStep());
            EXPECT_TRUE(label.exponent.isEmpty()) << label.text.toStdString();
            bool number = false;
            label.text.toDouble(&number);
            EXPECT_TRUE(number) << label.text.toStdString();
        }
    }
    // The texts the tables of the newest report window draw.
    QStringList DrawnTableTexts() {
        QStringList texts;
        if (!frame->ReportFrames().empty()) {
            for (QWidget* child : frame->ReportFrames().back()->findChildren<QWidget*>())
                if (auto* table = dynamic_cast<CReportTableWin*>(child)) {
                    // The table lies below the chart: painted as it is when scrolled to.
                    table->grab();
                    for (const QString& t : table->DrawnTexts()) texts << t.trimmed();
                }
        }
        return texts;
    }
};

TEST_F(ProgramSpcTest, ARegressionChartFromTheMenuThroughTheSampleChooserIsDrawn) {
    StartProgram();
    ASSERT_NE(GetSPCManager(), nullptr);
    // The variables the administrator offers: the sample mass and user parameter 1.
    GetSPCManager()->GetList()->AddVariable(CGasLibSPCVariable(kSPCSampleMass, 760, 0));
    GetSPCManager()->GetList()->AddVariable(CGasLibSPCVariable(143, 760, 0));
    // Mass (g) against parameter: (1, 3), (2, 5), (3, 7) lie on y = 2x + 1 (by hand: slope 2,
    // intercept 1, correlation 1). A fourth sample stays out of the choice.
    MakeSample("s1.SMP", 1, 3, 1700000100);
    MakeSample("s2.SMP", 2, 5, 1700000200);
    MakeSample("s3.SMP", 3, 7, 1700000300);
    MakeSample("s4.SMP", 10, 100, 1700000400);
    // The program's grid defaults: major lines across the x axis, dashed (mode 2).
    SGridDefaults grid;
    grid.horz[0] = true;
    grid.majorStyle = CDefaults::kGridStyle1;
    App().Defaults()->SetGrid(grid);

    QString selectorTitle;
    bool checkShown = false;
    const auto chooseThree = [&](QWidget* dialog) {
        auto* form = dynamic_cast<CFileListSelectorForm*>(dialog);
        ASSERT_NE(form, nullptr) << "the sample chooser is the program's file-list selector";
        selectorTitle = form->windowTitle();
        checkShown = form->CheckBox()->isVisible() && !form->CheckBox()->isChecked();
        form->List()->clearSelection();
        for (int i = 0; i < form->List()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = form->List()->topLevelItem(i);
            item->setSelected(item->text(0) != QStringLiteral("s4.SMP"));
        }
        form->AddButton()->click();
        form->ActionButton()->click();
    };
    const auto chartDialog = [&](QWidget* dialog) {
        auto* x = dynamic_cast<QComboBox*>(Control(dialog, kCtlSPCAxisVariable));
        auto* y = dynamic_cast<QComboBox*>(Control(dialog, kCtlSPCAxisVariable + 1));
        ASSERT_TRUE(x && y);
        x->setCurrentIndex(1);
        y->setCurrentIndex(2);
        auto* samples = dynamic_cast<QAbstractButton*>(Control(dialog, kCtlSPCChooseSamples));
        ASSERT_NE(samples, nullptr);
        OnNextWindow(IsSelector, chooseThree, [&] { samples->click(); });
        PressOk(dialog);
    };
    OnNextWindow(IsChartDialog, chartDialog, [&] { frame->OnCommand(kCmdSPCRegressionChart); });
    EXPECT_TRUE(selectorTitle.contains(QStringLiteral("Regression")))
        << selectorTitle.toStdString();
    EXPECT_TRUE(checkShown) << "the use-all box is offered, unticked for a new report";

    CReportFrame* report = WaitForReport();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->windowTitle().contains(QStringLiteral("Regression")))
        << report->windowTitle().toStdString();
    EXPECT_GT(report->width(), 200);
    const CReportTypeData* page = report->GetModel()->GetSection(0);
    const CReportGraphData* chart = nullptr;
    for (size_t i = 0; i < page->GetItemCount() && !chart; ++i)
        chart = dynamic_cast<const CReportGraphData*>(page->GetItem(i));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(axisrec::MajorGrid(*chart->FindAxis(1)), 2) << "x axis: the default major grid";
    EXPECT_EQ(axisrec::MajorGrid(*chart->FindAxis(2)), 0) << "y axis: none by default";
    // Drawn, both axes rise the way their numbers do, and the points (1, 3) .. (3, 7) go from
    // the lower left to the upper right.
    report->resize(1100, 900);
    Pump();
    CReportGraphWin* drawnChart = DrawnChart(*report);
    ASSERT_NE(drawnChart, nullptr);
    CRSGraphAxisView *x = nullptr, *y = nullptr;
    ASSERT_TRUE(drawnChart->GetXYAxisViews(x, y));
    ExpectPlainRisingAxis(*x, true, "mass axis");
    ExpectPlainRisingAxis(*y, false, "parameter axis");
    bool in[4] = {};
    EXPECT_LT(x->ValueToPixelChecked(1, in[0]), x->ValueToPixelChecked(3, in[1]));
    EXPECT_GT(y->ValueToPixelChecked(3, in[2]), y->ValueToPixelChecked(7, in[3]));
    for (bool inside : in) EXPECT_TRUE(inside);
    const QStringList drawn = DrawnTableTexts();
    for (const char* expected :
         {"Slope: 2", "Intercept: 1", "Correlation coefficient: 1", "Points: 3"})
        EXPECT_TRUE(drawn.contains(QString::fromUtf8(expected)))
            << expected << " not in: " << drawn.join('|').toStdString();
}

TEST_F(ProgramSpcTest, ControlChartOfThreeSamplesIsDrawnOnAxesThatRunTheWayTheirNumbersDo) {
    StartProgram();
    GetSPCManager()->GetList()->AddVariable(CGasLibSPCVariable(kSPCSampleMass, 760, 0));
    // Three masses in date order; by hand (the sample mean and standard deviation): mean
    // 99.7455, s = 3.99330, 3 sigma limits 87.7656 and 111.7254.
    MakeSample("m1.SMP", 99.6398, 0, 1700000100);
    MakeSample("m2.SMP", 103.7906, 0, 1700000200);
    MakeSample("m3.SMP", 95.8061, 0, 1700000300);
    CReportFrame* report = RunControlChart(1);
    ASSERT_NE(report, nullptr);
    CReportGraphWin* chart = DrawnChart(*report);
    ASSERT_NE(chart, nullptr);
    CRSGraphAxisView *x = nullptr, *y = nullptr;
    ASSERT_TRUE(chart->GetXYAxisViews(x, y));
    ExpectPlainRisingAxis(*x, true, "sample number axis");
    ExpectPlainRisingAxis(*y, false, "value axis");
    // Samples 1 to 3 on 0 .. 4: a quarter, half and three quarters of the way across.
    EXPECT_DOUBLE_EQ(x->Minimum(), 0);
    EXPECT_DOUBLE_EQ(x->Maximum(), 4);
    const SPlotRect& plot = chart->PlotRect();
    const double width = plot.right - plot.left;
    for (int sample = 1; sample <= 3; ++sample) {
        bool inside = false;
        const int px = x->ValueToPixelChecked(sample, inside);
        EXPECT_TRUE(inside) << sample;
        EXPECT_NEAR((px - plot.left) / width, sample / 4.0, 0.02) << sample;
    }
    // The value axis holds the limits, the upper one drawn above the lower.
    bool upperIn = false, lowerIn = false;
    const int upper = y->ValueToPixelChecked(111.7254, upperIn);
    const int lower = y->ValueToPixelChecked(87.7656, lowerIn);
    EXPECT_TRUE(upperIn && lowerIn) << y->Minimum() << " .. " << y->Maximum();
    EXPECT_LT(upper, lower);
    EXPECT_LE(y->Minimum(), 87.7656);
    EXPECT_GE(y->Maximum(), 111.7254);
    EXPECT_GT(y->Minimum(), 50) << "the range is the data's, not from zero or a decade";
    const QStringList drawn = DrawnTableTexts();
    EXPECT_TRUE(drawn.contains(QStringLiteral("Mean: 99.7455"))) << drawn.join('|').toStdString();
    EXPECT_TRUE(drawn.contains(QStringLiteral("Values: 3")));
}

// The chart's line runs only between the measured values, straight from one to the next: for
// four samples the drawn path is four points, each on its sample's value, and no part of it
// lies above the highest value or below the lowest (a smoothed line rises and falls between
// samples to values never measured).
TEST_F(ProgramSpcTest, ControlChartLineRunsStraightBetweenTheMeasuredValues) {
    StartProgram();
    GetSPCManager()->GetList()->AddVariable(CGasLibSPCVariable(kSPCSampleMass, 760, 0));
    const double masses[] = {99.6398, 103.7906, 103.7906, 95.8061};
    for (int i = 0; i < 4; ++i)
        MakeSample(QStringLiteral("p%1.SMP").arg(i + 1), masses[i], 0, 1700000100 + 100 * i);
    CReportFrame* report = RunControlChart(1);
    ASSERT_NE(report, nullptr);
    CReportGraphWin* chart = DrawnChart(*report);
    ASSERT_NE(chart, nullptr);
    CRSGraphAxisView *x = nullptr, *y = nullptr;
    ASSERT_TRUE(chart->GetXYAxisViews(x, y));
    const CRSGraphCurveView* line = nullptr;
    for (const auto& view : chart->CurveViews())
        if (view->HasPoints()) line = view.get();
    ASSERT_NE(line, nullptr) << "the values' curve is drawn";
    const QPainterPath path = line->LinePath(1);
    ASSERT_EQ(path.elementCount(), 4) << "one point per sample, nothing in between";
    double top = 1e9, bottom = -1e9;
    for (int i = 0; i < 4; ++i) {
        bool inX = false, inY = false;
        const int px = x->ValueToPixelChecked(i + 1, inX);
        const int py = y->ValueToPixelChecked(masses[i], inY);
        ASSERT_TRUE(inX && inY) << i;
        const QPainterPath::Element e = path.elementAt(i);
        EXPECT_EQ(e.type, i == 0 ? QPainterPath::MoveToElement : QPainterPath::LineToElement);
        EXPECT_NEAR(e.x, px, 1.0) << "sample " << i + 1;
        EXPECT_NEAR(e.y, py, 1.0) << "sample " << i + 1;
        top = std::min<double>(top, py);
        bottom = std::max<double>(bottom, py);
    }
    const QRectF drawn = path.boundingRect();
    EXPECT_GE(drawn.top(), top - 1.0);
    EXPECT_LE(drawn.bottom(), bottom + 1.0);
    // Samples 2 and 3 hold the same value: the line between them is flat at that value.
    EXPECT_NEAR(path.elementAt(1).y, path.elementAt(2).y, 0.5);
}

TEST_F(ProgramSpcTest, SampleFilesThatDoNotReadWholeAreLeftOutOfTheStatisticsAndNamedOnce) {
    StartProgram();
    GetSPCManager()->GetList()->AddVariable(CGasLibSPCVariable(kSPCSampleMass, 760, 0));
    MakeSample("m1.SMP", 99.6398, 0, 1700000100, true);
    MakeSample("m2.SMP", 103.7906, 0, 1700000200, true);
    MakeSample("m3.SMP", 95.8061, 0, 1700000300, true);
    QFile good(DataFolder() + "/m2.SMP");
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    ASSERT_GT(bytes.size(), 4000);
    // A copy of m2 with one byte in a thousand changed from offset 2000 on, one cut in half and
    // an empty one, all named as samples.
    QByteArray damaged = bytes;
    for (qsizetype at = 2000; at < damaged.size(); at += 1000) damaged[at] = char(~damaged[at]);
    const auto write = [&](const char* name, const QByteArray& data) {
        QFile f(DataFolder() + '/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    write("d2.SMP", damaged);
    write("half.SMP", bytes.left(bytes.size() / 2));
    write("empty.SMP", QByteArray());

    // Every sample of the folder, where the folder's listing drops the damaged copy for its
    // unreadable attributes and cannot read the other two at all; then the six files chosen by
    // name (a choice saved while they were whole).
    std::map<std::string, std::vector<std::string>> lines;
    for (const bool useAll : {true, false}) {
        SCOPED_TRACE(useAll ? "use all samples" : "chosen files");
        const size_t boxesBefore = m_sink->m_asked.size();
        CReportFrame* report = RunControlChart(
            1, useAll
                   ? QStringList{}
                   : QStringList{"m1.SMP", "d2.SMP", "m2.SMP", "half.SMP", "m3.SMP", "empty.SMP"});
        ASSERT_NE(report, nullptr);
        std::vector<std::string> boxes;
        for (size_t i = boxesBefore; i < m_sink->m_asked.size(); ++i)
            boxes.push_back(m_sink->m_asked[i].text.ToUtf8());
        EXPECT_LE(boxes.size(), 1u) << ::testing::PrintToString(boxes);

        // The statistics are those of the three whole samples (mean 99.7455, s 3.99330, by
        // hand).
        const QStringList drawn = DrawnTableTexts();
        const std::string all = drawn.join('|').toStdString();
        EXPECT_TRUE(drawn.contains(QStringLiteral("Values: 3"))) << all;
        EXPECT_TRUE(drawn.contains(QStringLiteral("Mean: 99.7455"))) << all;
        EXPECT_TRUE(drawn.contains(QStringLiteral("Standard deviation: 3.9933"))) << all;
        // Each file left out is named once below the charts, with its reason; the whole ones
        // are not named.
        for (const char* name : {"d2.SMP", "half.SMP", "empty.SMP"}) {
            const auto named = std::count_if(drawn.begin(), drawn.end(), [&](const QString& t) {
                if (!t.startsWith(QString::fromUtf8(name) + ':')) return false;
                lines[name].push_back(t.toStdString());
                return true;
            });
            EXPECT_EQ(named, 1) << name << " in: " << all;
        }
        for (const char* whole : {"m1.SMP", "m2.SMP", "m3.SMP"})
            EXPECT_FALSE(all.find(std::string(whole) + ":") != std::string::npos) << whole;
    }
    // A file gives the same reason however it came into the run.
    for (const auto& [name, said] : lines)
        EXPECT_TRUE(said.size() == 2 && said[0] == said[1]) << ::testing::PrintToString(said);
    EXPECT_EQ(lines["d2.SMP"].front(), "d2.SMP: damaged, not every record of it reads");
}

TEST_F(ProgramSpcTest, TheProcessControlFormsLabelEachBoxOnceAndBesideItsChoice) {
    StartProgram();
    GetSPCManager()->GetList()->AddVariable(CGasLibSPCVariable(kSPCSampleMass, 760, 0));
    MakeSample("m1.SMP", 99.6398, 0, 1700000100);
    MakeSample("m2.SMP", 103.7906, 0, 1700000200);
    MakeSample("m3.SMP", 95.8061, 0, 1700000300);

    // Options > SPC Options: every variable type once, by its own name.
    QStringList boxes;
    const auto isOptions = [](QWidget* w) { return IsFormOf(w, 1801); };
    OnNextWindow(
        isOptions,
        [&](QWidget* dialog) {
            for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
                if (box->isVisible()) boxes << box->text();
            dynamic_cast<QAbstractButton*>(Control(dialog, 2))->click();
        },
        [&] { Menu(kCmdSPCOptions); });
    EXPECT_GT(boxes.size(), 30);
    EXPECT_EQ(boxes.size(), QSet<QString>(boxes.begin(), boxes.end()).size())
        << boxes.join('|').toStdString();
    EXPECT_TRUE(boxes.contains(QStringLiteral("Cold free space")));
    EXPECT_TRUE(boxes.contains(QStringLiteral("Warm free space")));

    // The graph's dialog: each box stands on the row of the choice it belongs to, right after it.
    std::vector<std::pair<std::string, std::string>> beside;
    {
        CControlGraph graph;
        CControlGraphEdit edit(frame, graph, *GetSPCManager()->GetList(), 0);
        // Driven once it is shown, never on a timer set before it opens.
        const auto isGraphDialog = [](QWidget* w) {
            return qobject_cast<QDialog*>(w) != nullptr && IsFormOf(w, kCtlSPCSigma);
        };
        OnNextWindow(
            isGraphDialog,
            [&](QWidget* dialog) {
                // The text of the nearest control left of the box on its row.
                const auto leftOf = [dialog](int id) {
                    QWidget* box = Control(dialog, id);
                    if (!box) return std::string("(no box)");
                    const QRect at = box->geometry();
                    QWidget* nearest = nullptr;
                    for (QWidget* w : dialog->findChildren<QWidget*>()) {
                        if (w == box || !w->isVisible() || w->parentWidget() != box->parentWidget())
                            continue;
                        const QRect g = w->geometry();
                        const bool sameRow =
                            g.center().y() >= at.top() && g.center().y() <= at.bottom();
                        if (!sameRow || g.right() > at.left()) continue;
                        if (!nearest || g.right() > nearest->geometry().right()) nearest = w;
                    }
                    if (auto* b = dynamic_cast<QAbstractButton*>(nearest))
                        return b->text().toStdString();
                    if (auto* l = dynamic_cast<QLabel*>(nearest)) return l->text().toStdString();
                    return std::string("(nothing)");
                };
                beside = {{"sigma", leftOf(kCtlSPCSigma)},
                          {"upper", leftOf(kCtlSPCUpper)},
                          {"lower", leftOf(kCtlSPCLower)},
                          {"centre", leftOf(kCtlSPCCenterValue)}};
                if (auto* shown = qobject_cast<QDialog*>(dialog)) shown->reject();
            },
            [&] { edit.RunModal(); });
    }
    EXPECT_EQ(
        beside,
        (std::vector<std::pair<std::string, std::string>>{
            {"sigma", "Sigma:"}, {"upper", "Upper:"}, {"lower", "Lower:"}, {"centre", "Value:"}}));
    CReportFrame* report = RunControlChart(1);
    ASSERT_NE(report, nullptr);

    // The coefficient of variation says it is the ratio s / mean: 3.99330 / 99.7455 = 0.0400349
    // (by hand).
    const QStringList drawn = DrawnTableTexts();
    EXPECT_TRUE(drawn.contains(QStringLiteral("Coefficient of variation (s/mean): 0.0400349")))
        << drawn.join('|').toStdString();

    // The chart window's Default styles...: nine styles by name, each box with its label.
    auto* styles =
        report->findChild<QAbstractButton*>(QStringLiteral("ctl%1").arg(kCtlSelectorStyles));
    ASSERT_NE(styles, nullptr);
    QStringList rows;
    QStringList labels;
    OnNextModal(
        [&](QWidget* dialog) {
            auto* list = dialog->findChild<QListWidget*>();
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (label->buddy()) labels << label->text();
            if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
        },
        [&] { styles->click(); });
    EXPECT_EQ(rows, (QStringList{"Text", "Bold text", "Column titles", "Table cells", "Large title",
                                 "Axis titles", "Axis labels", "Graph titles", "Legends"}));
    EXPECT_EQ(labels.size(), 3) << labels.join('|').toStdString();
}

TEST_F(ProgramSpcTest, UseAllSamplesTickedInTheChooserChartsEveryCompleteSample) {
    StartProgram();
    GetSPCManager()->GetList()->AddVariable(CGasLibSPCVariable(kSPCSampleMass, 760, 0));
    GetSPCManager()->GetList()->AddVariable(CGasLibSPCVariable(143, 760, 0));
    // (1, 1), (2, 3), (4, 7): y = 2x - 1, slope 2, intercept -1, three points.
    MakeSample("a.SMP", 1, 1, 1700000100);
    MakeSample("b.SMP", 2, 3, 1700000200);
    MakeSample("c.SMP", 4, 7, 1700000300);
    bool listsOff = false;
    const auto tickAll = [&](QWidget* dialog) {
        auto* form = dynamic_cast<CFileListSelectorForm*>(dialog);
        ASSERT_NE(form, nullptr);
        form->CheckBox()->click();
        listsOff = !form->List()->isEnabled() && !form->AddButton()->isEnabled();
        form->ActionButton()->click();
    };
    const auto chartDialog = [&](QWidget* dialog) {
        dynamic_cast<QComboBox*>(Control(dialog, kCtlSPCAxisVariable))->setCurrentIndex(1);
        dynamic_cast<QComboBox*>(Control(dialog, kCtlSPCAxisVariable + 1))->setCurrentIndex(2);
        OnNextWindow(IsSelector, tickAll, [&] {
            dynamic_cast<QAbstractButton*>(Control(dialog, kCtlSPCChooseSamples))->click();
        });
        PressOk(dialog);
    };
    OnNextWindow(IsChartDialog, chartDialog, [&] { frame->OnCommand(kCmdSPCRegressionChart); });
    EXPECT_TRUE(listsOff) << "ticked, the box switches the lists off";
    ASSERT_NE(WaitForReport(), nullptr);
    const QStringList drawn = DrawnTableTexts();
    EXPECT_TRUE(drawn.contains(QStringLiteral("Intercept: -1"))) << drawn.join('|').toStdString();
    EXPECT_TRUE(drawn.contains(QStringLiteral("Points: 3")));
}

}  // namespace

namespace {

// With no SPC variable chosen yet, each chart's dialog says where they are chosen, as the menu
// offers it to this user: Options > SPC Options for a user with full rights, a user with full
// rights for one the administrator restricted (whose SPC Options is greyed). The hint is drawn
// whole.
TEST_F(ProgramSpcTest, TheNoVariablesHintOfEachChartPointsWhereThisUserCanChooseThem) {
    for (const bool restricted : {false, true}) {
        SCOPED_TRACE(restricted ? "restricted" : "full rights");
        if (restricted)
            CProfileFile(SystemSettings())
                .WriteString(CStr(u"private"), CStr(u"RestrictUser"), CStr(u"1"));
        StartProgram();
        ASSERT_EQ(Restricted(), restricted);
        GetSPCManager()->GetList()->ResetToNone();
        QAction* options = MenuItem(QStringLiteral("Options"), QStringLiteral("SPC Options..."));
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(options->isEnabled(), !restricted);
        for (const int command : {kCmdSPCControlChart, kCmdSPCRegressionChart}) {
            SCOPED_TRACE(command);
            QString text;
            bool shown = false;
            bool whole = false;
            OnNextWindow([](QWidget* w) { return IsFormOf(w, kCtlSPCNoVariables); },
                         [&](QWidget* dialog) {
                             auto* hint =
                                 qobject_cast<QLabel*>(Control(dialog, kCtlSPCNoVariables));
                             shown = hint && hint->isVisible();
                             if (hint) text = hint->text();
                             // Drawn whole: as wide as its text, or as tall as its wrapped text,
                             // and inside the dialog.
                             whole = hint &&
                                     (hint->wordWrap()
                                          ? hint->height() >= hint->heightForWidth(hint->width())
                                          : hint->width() >= hint->sizeHint().width()) &&
                                     dialog->rect().contains(
                                         QRect(hint->mapTo(dialog, QPoint(0, 0)), hint->size()));
                             if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
                         },
                         [&] { frame->OnCommand(command); });
            EXPECT_TRUE(shown);
            EXPECT_TRUE(text.contains(QStringLiteral("Options > SPC Options")))
                << text.toStdString();
            EXPECT_EQ(text.contains(QStringLiteral("a user with full rights")), restricted)
                << text.toStdString();
            EXPECT_TRUE(whole) << "the hint is drawn whole";
        }
        TearDown();
    }
}

}  // namespace
