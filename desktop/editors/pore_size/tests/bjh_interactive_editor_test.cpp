// The BJH interactive editor: opened through the report type, it shows the options form beside
// the two distribution graphs; a range picked on either graph becomes the report's pore-size
// range, both pickers show it and the distribution is calculated again.
#include <gtest/gtest.h>

#include <QApplication>

#include "desktop/editors/pore_size/bjh_interactive_editor.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/pore_size/psd_options.h"
#include "desktop/reporttypes/pore_size/tests/psd_test_support.h"
#include "desktop/viewer/graph_axis_view.h"
#include "desktop/viewer/graph_pick_win.h"

namespace {

void BjhInteractiveApp() {
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
    RegisterBJHEditorTemplates();
}

const CReportGraphRangeWin* BjhRange(const CBJHInteractiveEditor& editor, int position) {
    return dynamic_cast<const CReportGraphRangeWin*>(editor.GraphWindow(position));
}

}  // namespace

TEST(BjhInteractiveEditor, ARangePickedOnEitherGraphIsTheReportsPoreRange) {
    BjhInteractiveApp();
    CReportOptionsBase options;
    auto* des = static_cast<CBJHBaseReportType*>(
        options.AddReportType(std::make_unique<CBJHDesReportType>(), true));
    des->correction = qvx::CBJHCalc::eStandard;
    des->minDiameter = 17;
    des->maxDiameter = 3000;
    auto sets = std::make_shared<GADList>();
    auto set = std::make_unique<GAD>(nullptr, &options);
    GAD* data = set.get();
    sets->InsertAt(0, std::move(set));
    data->m_densityConversionFactor = psdtest::kDensity;
    data->m_adsorptiveName = CStr(u"N2");
    // The desorption branch of an isotherm generated from a known distribution
    // (psd_test_support.h), with one adsorption point below it.
    const psdtest::SGenerated gen;
    std::vector<double> xs = {0.05};
    const std::vector<double> falling = gen.Pressures(40, 2000, 15);
    xs.insert(xs.end(), falling.begin(), falling.end());
    for (double x : xs) {
        CPressureData row;
        row.ValueAt(GAD::kRelative) = x;
        row.ValueAt(GAD::kAbsolute) = 760 * x;
        row.ValueAt(GAD::kQuantity) = gen.Quantity(x);
        data->m_points.push_back(row);
    }
    data->SetCounts(1, static_cast<uint16_t>(falling.size()));

    psd::SetInteractiveEditorFactory(kCodeBjhDesorption, nullptr);
    EXPECT_FALSE(des->OpenInteractiveEditor(nullptr, nullptr, sets, 0)) << "none registered";
    RegisterBJHInteractiveEditors();
    ASSERT_TRUE(des->OpenInteractiveEditor(nullptr, nullptr, sets, 0));
    CBJHInteractiveEditor* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = dynamic_cast<CBJHInteractiveEditor*>(w)) found = e;
    std::unique_ptr<CBJHInteractiveEditor> editor(found);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->Form(), nullptr);
    const auto* top = BjhRange(*editor, CBJHInteractiveEditor::kCumulative);
    const auto* bottom = BjhRange(*editor, CBJHInteractiveEditor::kDifferential);
    ASSERT_TRUE(top && bottom);
    const TFormatter<double>& f = DPoreSize::Formatter();
    EXPECT_NEAR(top->Low(), f.ToDisplayUnits(17), 1e-9);
    EXPECT_NEAR(bottom->High(), f.ToDisplayUnits(3000), 1e-9);
    const CReportGraphData* graph = editor->GraphItem(CBJHInteractiveEditor::kDifferential);
    ASSERT_NE(graph, nullptr);
    EXPECT_GE(graph->GetCurve(0)->GetColumn(0)->GetValueCount(), 6u)
        << "the distribution of the generated branch";
    // Both graphs are drawn over a logarithmic width axis, as the report's plots are.
    editor->show();
    QApplication::processEvents();
    for (const CReportGraphRangeWin* window : {top, bottom}) {
        CRSGraphAxisView *x = nullptr, *y = nullptr;
        ASSERT_TRUE(window->GetXYAxisViews(x, y));
        EXPECT_TRUE(x->IsLog());
    }
    const double whole = des->GetCumulativePoreVolume();
    ASSERT_GT(whole, 0);

    // Dragged on the lower graph, given high end first: the report's range, in stored units,
    // and the upper graph's picker follow.
    editor->OnRangeChanged(CBJHInteractiveEditor::kDifferential, true, f.ToDisplayUnits(100),
                           f.ToDisplayUnits(60));
    EXPECT_NEAR(des->minDiameter, 60, 1e-6);
    EXPECT_NEAR(des->maxDiameter, 100, 1e-6);
    EXPECT_NEAR(top->Low(), f.ToDisplayUnits(60), 1e-9);
    EXPECT_NEAR(top->High(), f.ToDisplayUnits(100), 1e-9);
    EXPECT_TRUE(editor->IsModified());
    // The pores of the generated distribution centre on 60 A: about half their volume lies in
    // the new range, and the run that follows the pick counts only that.
    EXPECT_LT(des->GetCumulativePoreVolume(), 0.75 * whole);
    EXPECT_GT(des->GetCumulativePoreVolume(), 0.25 * whole);
    psd::SetInteractiveEditorFactory(kCodeBjhDesorption, nullptr);
}
