// The alpha-S and t-plot interactive editors: opened through their report types as the program
// opens them, a range picked on the live plot is stored and changes the fitted line, and the
// report's options form beside the plot calculates what is typed in it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <cmath>

#include "desktop/core/tests/unit_choice.h"
#include "desktop/editors/surface_area/fit_range_editor.h"
#include "desktop/editors/surface_area/surface_area_editors.h"
#include "desktop/editors/surface_area/t_plot_editor.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/surface_area/alpha_s_report.h"
#include "desktop/reporttypes/surface_area/t_plot_report.h"
#include "desktop/viewer/graph_pick_win.h"
#include "desktop/viewer/tests/pick_drag.h"

namespace {

QApplication& FitRangeApp() {
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
    return *app;
}

template <class T>
T* OpenedEditor() {
    T* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = dynamic_cast<T*>(w)) found = e;
    return found;
}

class FitRangeEditors : public ::testing::Test {
protected:
    FitRangeEditors() {
        FitRangeApp();
        RegisterSurfaceAreaEditors();
        auto set = std::make_unique<GAD>(nullptr, &options);
        data = set.get();
        sets->InsertAt(0, std::move(set));
        data->m_densityConversionFactor = 0.0015468;
    }
    void SetPoints(const std::vector<std::pair<double, double>>& points) {
        for (auto [x, q] : points) {
            CPressureData row;
            row.ValueAt(GAD::kRelative) = x;
            row.ValueAt(GAD::kAbsolute) = 760 * x;
            row.ValueAt(GAD::kQuantity) = q;
            data->m_points.push_back(row);
        }
        data->SetCounts(static_cast<uint16_t>(points.size()), 0);
    }
    // A t-plot over q = 30 + 10 t on the Harkins-Jura curve t = (13.99 / (0.034 - log10 x))^0.5 A,
    // with an entered area, opened in its interactive editor as the report type opens it.
    CTPlotInteractiveEditor* OpenTPlot(CTPlotReportType*& tplot) {
        tplot = static_cast<CTPlotReportType*>(
            options.AddReportType(std::make_unique<CTPlotReportType>(), true));
        tplot->areaSource = CTPlotReportType::kSourceEntered;
        tplot->enteredArea = 300;
        std::vector<std::pair<double, double>> points;
        for (double x : {0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.5})
            points.push_back({x, 30 + 10 * std::sqrt(13.99 / (0.034 - std::log10(x)))});
        SetPoints(points);
        if (!tplot->OpenInteractiveEditor(nullptr, nullptr, sets, 0)) return nullptr;
        return OpenedEditor<CTPlotInteractiveEditor>();
    }
    CReportOptionsBase options;
    std::shared_ptr<GADList> sets = std::make_shared<GADList>();
    GAD* data = nullptr;
};

TEST_F(FitRangeEditors, APickedAlphaSRangeFitsItsOwnPoints) {
    auto* alphaS = static_cast<CAlphaSReportType*>(
        options.AddReportType(std::make_unique<CAlphaSReportType>(), true));
    alphaS->reference.clear();
    for (int i = 1; i <= 18; ++i) alphaS->reference.emplace_back(0.05 * i, 0.05 * i / 0.4);
    alphaS->fitLow = 0.15;
    alphaS->fitHigh = 0.45;
    // On the straight reference alpha-s = (P/Po) / 0.4 the sample adsorbs q = 20 + 50 alpha-s up
    // to alpha-s 0.5 and q = 10 + 70 alpha-s above: slope 50 by hand below, 70 above.
    std::vector<std::pair<double, double>> points;
    for (double x : {0.08, 0.12, 0.16, 0.3, 0.4, 0.5}) {
        const double a = x / 0.4;
        points.push_back({x, a <= 0.5 ? 20 + 50 * a : 10 + 70 * a});
    }
    SetPoints(points);
    ASSERT_TRUE(alphaS->OpenInteractiveEditor(nullptr, nullptr, sets, 0));
    auto* editor = OpenedEditor<CAlphaSInteractiveEditor>();
    ASSERT_NE(editor, nullptr);
    EXPECT_NEAR(alphaS->fit.m_slope, 50, 1e-9);
    editor->OnRangeChanged(CFitRangeEditor::kPlot, true, 1.3, 0.7);
    EXPECT_DOUBLE_EQ(alphaS->fitLow, 0.7);
    EXPECT_DOUBLE_EQ(alphaS->fitHigh, 1.3);
    EXPECT_TRUE(editor->IsModified());
    EXPECT_NEAR(alphaS->fit.m_slope, 70, 1e-9);
    bool shown = false;
    for (const CStr& t : editor->ResultsBuilder()->GetValueColumn()->GetTexts())
        shown = shown || t.Text().find(u"70.0000") != std::u16string::npos;
    EXPECT_TRUE(shown) << "the results show the new slope";
    // An end dragged below 0 is held at the lowest alpha-s.
    editor->OnRangeChanged(CFitRangeEditor::kPlot, true, -0.2, 1.3);
    EXPECT_DOUBLE_EQ(alphaS->fitLow, 0);
    EXPECT_DOUBLE_EQ(alphaS->fitHigh, 1.3);
    delete editor;
    EXPECT_EQ(alphaS->interactive, 0);
}

TEST_F(FitRangeEditors, TheAlphaSPlotDrawsEachDataSetWithItsOwnLine) {
    auto* alphaS = static_cast<CAlphaSReportType*>(
        options.AddReportType(std::make_unique<CAlphaSReportType>(), true));
    alphaS->reference.clear();
    for (int i = 1; i <= 18; ++i) alphaS->reference.emplace_back(0.05 * i, 0.05 * i / 0.4);
    alphaS->fitLow = 0.1;
    alphaS->fitHigh = 1.5;
    alphaS->plot.m_fifth = 1;  // the plot overlays the other samples
    // The sample q = 20 + 50 alpha-s, an overlay q = -0.3 + 25 alpha-s (a negative intercept
    // keeps its line).
    std::vector<std::pair<double, double>> points;
    for (double x : {0.1, 0.2, 0.3, 0.4}) points.push_back({x, 20 + 50 * x / 0.4});
    SetPoints(points);
    auto overlay = std::make_unique<GAD>(nullptr, &options);
    for (double x : {0.1, 0.2, 0.3}) {
        CPressureData row;
        row.ValueAt(GAD::kRelative) = x;
        row.ValueAt(GAD::kAbsolute) = 760 * x;
        row.ValueAt(GAD::kQuantity) = -0.3 + 25 * x / 0.4;
        overlay->m_points.push_back(row);
    }
    overlay->SetCounts(3, 0);
    sets->InsertAt(1, std::move(overlay));
    ASSERT_TRUE(alphaS->OpenInteractiveEditor(nullptr, nullptr, sets, 0));
    auto* editor = OpenedEditor<CAlphaSInteractiveEditor>();
    ASSERT_NE(editor, nullptr);
    CReportGraphData* graph = editor->GraphItem(CFitRangeEditor::kPlot);
    ASSERT_NE(graph, nullptr);
    // Each data set: its fitted points with their line, and its other points.
    ASSERT_EQ(graph->GetCurveCount(), 4u);
    EXPECT_EQ(graph->GetCurve(0)->GetColumn(0)->GetValueCount(), 4u);
    EXPECT_EQ(graph->GetCurve(2)->GetColumn(0)->GetValueCount(), 3u) << "the overlay's points";
    EXPECT_NE(graph->GetCurve(2)->GetFitLine(), nullptr) << "the overlay's own line";
    EXPECT_NE(graph->GetCurve(0)->m_color, graph->GetCurve(2)->m_color);
    // The results stay the sample's.
    EXPECT_NEAR(alphaS->fit.m_slope, 50, 1e-9);
    delete editor;
}

TEST_F(FitRangeEditors, APickedThicknessRangeIsStoredInTheReportsUnit) {
    CTPlotReportType* tplot = nullptr;
    auto* editor = OpenTPlot(tplot);
    ASSERT_NE(editor, nullptr);
    const TFormatter<double>& tf = DThickness::Formatter();
    // The picker works in the user's unit of thickness; the options keep angstrom.
    editor->OnRangeChanged(CFitRangeEditor::kPlot, true, tf.ToDisplayUnits(6.0),
                           tf.ToDisplayUnits(3.0));
    EXPECT_NEAR(tplot->thicknessLow, 3.0, 1e-9);
    EXPECT_NEAR(tplot->thicknessHigh, 6.0, 1e-9);
    EXPECT_NEAR(tplot->GetCalcResult(0).m_slope, 10, 1e-9);
    EXPECT_NEAR(tplot->GetMicroporeVolume(), 30 * 0.0015468, 1e-9);
    // An end dragged past the largest thickness kept (100 A) is held there.
    editor->OnRangeChanged(CFitRangeEditor::kPlot, true, tf.ToDisplayUnits(3.0),
                           tf.ToDisplayUnits(250.0));
    EXPECT_NEAR(tplot->thicknessHigh, tf.GetMaximum(), 1e-9);
    EXPECT_DOUBLE_EQ(tf.GetMaximum(), 100);
    editor->OnRangeChanged(CFitRangeEditor::kPlot, true, tf.ToDisplayUnits(6.0),
                           tf.ToDisplayUnits(3.0));

    // The options form beside the plot: a thickness typed there is calculated at once.
    auto* form = dynamic_cast<TPlotEditor*>(editor->OptionsForm());
    ASSERT_NE(form, nullptr) << "the t-plot options form";
    auto* low = form->GetWnd()->findChild<QLineEdit*>(QString("ctl%1").arg(kCtlTpLow));
    ASSERT_NE(low, nullptr);
    low->setFocus();
    low->selectAll();
    QTest::keyClicks(low, QString::number(tf.ToDisplayUnits(4.0), 'g', 10));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(low, &out);
    EXPECT_NEAR(tplot->thicknessLow, 4.0, 1e-9);
    EXPECT_NEAR(tplot->GetCalcResult(0).m_low, 4.0, 1e-9) << "calculated again";
    EXPECT_NE(editor->RangeWindow(), nullptr) << "the isotherm with the report's range";
    delete editor;
}

// The picker follows a change of the length unit: after angstrom becomes nm it shows the stored
// 3.5 - 5.0 A as 0.35 - 0.50 nm, and a drag of the low end stores that end alone, the high end
// staying at 5.0 A (not 5.0 nm read as 50 A).
TEST_F(FitRangeEditors, AfterTheLengthUnitChangesADraggedEndLeavesTheOtherWhereItWas) {
    const CScopedUnitChoice angstrom(SmallLength_T::Instance(), 1);
    CTPlotReportType* tplot = nullptr;
    auto* editor = OpenTPlot(tplot);
    ASSERT_NE(editor, nullptr);
    editor->SetPickRange(CFitRangeEditor::kPlot, 3.5, 5.0);
    editor->OnRangeChanged(CFitRangeEditor::kPlot, true, 3.5, 5.0);
    editor->show();
    QApplication::processEvents();
    auto* range = dynamic_cast<CReportGraphRangeWin*>(editor->GraphWindow(CFitRangeEditor::kPlot));
    ASSERT_NE(range, nullptr);
    {
        const CScopedUnitChoice nm(SmallLength_T::Instance(), 0);
        QApplication::processEvents();
        EXPECT_NEAR(range->Low(), 0.35, 1e-9);
        EXPECT_NEAR(range->High(), 0.5, 1e-9);
        const std::vector<SPickLine> lines = range->RangeLines();
        ASSERT_EQ(lines.size(), 2u) << "both ends drawn on the plot in nm";
        const QPoint from(lines[0].line.x1(), (lines[0].line.y1() + lines[0].line.y2()) / 2);
        const QPoint to = from + QPoint((lines[1].line.x1() - from.x()) / 3, 0);
        pickdrag::PressAndDrag(range, from, to);
        QTest::mouseRelease(range, Qt::LeftButton, {}, to);
        EXPECT_NEAR(tplot->thicknessHigh, 5.0, 1e-9) << "the end not dragged";
        EXPECT_GT(tplot->thicknessLow, 3.5);
        EXPECT_LT(tplot->thicknessLow, 5.0);
        EXPECT_NEAR(tplot->thicknessLow, 10 * range->Low(), 1e-9) << "the dragged end, in A";
        EXPECT_NEAR(tplot->GetCalcResult(0).m_high, 5.0, 1e-9) << "calculated over what is kept";
    }
    delete editor;
}

}  // namespace
