// The Horvath-Kawazoe interactive editor: opened through the report type, it shows the options
// form beside the first plot and the results, and a changed option redraws both.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <vector>

#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/editors/pore_size/hk_interactive_editor.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/pore_size/hk_report.h"
#include "desktop/reporttypes/pore_size/psd_options.h"

namespace {

// The arguments are static because Qt refers to them for the application's whole life. The form
// templates are registered here, before the interactive editor builds its options form from them.
void HkInteractiveApp() {
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
    RegisterHKEditorTemplates();
}

// The labels of the editor's results, row by row.
std::vector<CStr> HkResultLabels(const CHKInteractiveEditor& editor) {
    // A missing builder or column gives an empty list, so a comparison with the expected labels
    // fails instead of crashing the test.
    const COptionTableBuilder* results = editor.ResultsBuilder();
    if (!results || !results->GetLabelColumn()) return {};
    return results->GetLabelColumn()->GetTexts();
}

std::vector<CStr> HkResultValues(const CHKInteractiveEditor& editor) {
    const COptionTableBuilder* results = editor.ResultsBuilder();
    if (!results || !results->GetValueColumn()) return {};
    return results->GetValueColumn()->GetTexts();
}

CStr HkEdText(unsigned id) {
    return CStr::CStrFromResource(id);
}

}  // namespace

// One data set goes through three runs in the same editor: the initial geometry, the cylinder
// chosen in the form, and a temperature of zero. Each run is checked in the report type's results
// and in the graph drawn from them.
TEST(HkInteractiveEditor, AChangedOptionRedrawsTheGraphAndTheResults) {
    HkInteractiveApp();
    CReportOptionsBase options;
    auto* hk =
        static_cast<CHKReportType*>(options.AddReportType(std::make_unique<CHKReportType>(), true));
    hk->physParams.selectedAdsorbent = 3;
    auto sets = std::make_shared<GADList>();
    auto set = std::make_unique<GAD>(nullptr, &options);
    // The list takes ownership below, and this pointer stays usable while sets holds the data. The
    // last run needs it to change the temperature.
    GAD* data = set.get();
    sets->InsertAt(0, std::move(set));
    data->m_densityConversionFactor = 0.0015468;
    data->m_adsorptiveName = CStr(u"N2");
    data->m_analysisTemperatureK = 77.35;
    double q = 50;
    // Six points with quantities 50, 70, 90, 110, 130 and 150, and absolute pressures at 760 times
    // the relative ones.
    for (double x : {1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 0.05}) {
        CPressureData row;
        row.ValueAt(GAD::kRelative) = x;
        row.ValueAt(GAD::kAbsolute) = 760 * x;
        row.ValueAt(GAD::kQuantity) = q;
        q += 20;
        data->m_points.push_back(row);
    }
    // The first count has to match the six rows pushed above.
    data->SetCounts(6, 0);

    // The factories are shared by the process, so one left by another test is cleared before
    // checking that opening fails without it.
    psd::SetInteractiveEditorFactory(CHKReportType::kCode, nullptr);
    EXPECT_FALSE(hk->OpenInteractiveEditor(nullptr, nullptr, sets, 0)) << "none registered";
    RegisterHKInteractiveEditor();
    ASSERT_TRUE(hk->OpenInteractiveEditor(nullptr, nullptr, sets, 0));
    CHKInteractiveEditor* found = nullptr;
    // Opening reports only success, so the editor is looked up among the top-level windows. The
    // unique_ptr then deletes it when the test ends.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = dynamic_cast<CHKInteractiveEditor*>(w)) found = e;
    std::unique_ptr<CHKInteractiveEditor> editor(found);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->Form(), nullptr);
    // The same graph object is read again after each later run, so a redraw has to update it in
    // place.
    const CReportGraphData* graph = editor->GraphItem(CHKInteractiveEditor::kGraph);
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(graph->GetTitleItem(), nullptr);
    EXPECT_EQ(graph->GetTitleItem()->GetText(), HkEdText(kTxtHkCumulativePlot));
    // The width, the cumulative volume and dV/dw on a second y axis, lengths in the user's unit.
    const CStr length = CBaseUnits::Instance().GetUnitsText(
        CUnitsTypeList::CUnitsTypeListOf(SmallLength_T::Instance()), true);
    ASSERT_EQ(graph->GetAxisCount(), 3u);
    EXPECT_EQ(graph->FindAxis(1)->m_title, CHKReportType::GetWidthAxisTitle());
    EXPECT_NE(graph->FindAxis(1)->m_title.Text().find(length.Text()), std::u16string::npos);
    EXPECT_EQ(graph->FindAxis(2)->m_title, HkEdText(kTxtHkAxisCumulative));
    EXPECT_NE(graph->FindAxis(3)->m_title.Text().find(length.Text()), std::u16string::npos);
    // Two curves for the one data set: its cumulative volume, then dV/dw on the second axis.
    ASSERT_EQ(graph->GetCurveCount(), 2u);
    const CStr title = data->FormatTitle();
    EXPECT_EQ(graph->GetCurve(0)->GetTitle(), title + u" : " + HkEdText(kTxtHkCurveCumulative));
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the title open.
    EXPECT_EQ(graph->GetCurve(1)->GetTitle().Text().rfind((title + u" : ").Text(), 0), 0u)
        << graph->GetCurve(1)->GetTitle().ToUtf8();
    // Index 1 selects the curve's y axis: number 2 carries the cumulative volume and number 3
    // dV/dw, matching the axis titles checked above.
    EXPECT_EQ(graph->GetCurve(0)->GetAxis(1), 2);
    EXPECT_EQ(graph->GetCurve(1)->GetAxis(1), 3);
    std::vector<double> volumes;
    ASSERT_TRUE(hk->GetColumnValues(volumes, CHKReportType::kColCumVolume, 0));
    EXPECT_EQ(graph->GetCurve(0)->GetColumn(1)->GetNumbers(), volumes);
    EXPECT_EQ(graph->GetCurve(1)->GetColumn(0)->GetValueCount(), 6u) << "one width per point";
    const std::vector<CStr> leading = {HkEdText(kTxtHkResultVolume),
                                       HkEdText(kTxtHkResultVolumePressure),
                                       HkEdText(kTxtHkResultMedianWidth)};
    EXPECT_EQ(HkResultLabels(*editor), leading);
    std::vector<double> slit;
    // Both width lists are copied before the click, because the next run replaces the results and
    // the curve's numbers.
    ASSERT_TRUE(hk->GetColumnValues(slit, CHKReportType::kColWidth, 0));
    const std::vector<double> slitShown = graph->GetCurve(0)->GetColumn(0)->GetNumbers();

    // The cylinder model through the form's own button: the run follows at once.
    auto* cylinder =
        editor->Form()->GetWnd()->findChild<QAbstractButton*>(QString("ctl%1").arg(kCtlHkSlit + 1));
    ASSERT_NE(cylinder, nullptr);
    cylinder->click();
    EXPECT_EQ(hk->poreGeometry, qvx::CHKCalc::eCylinder);
    std::vector<double> cyl;
    ASSERT_TRUE(hk->GetColumnValues(cyl, CHKReportType::kColWidth, 0));
    ASSERT_EQ(cyl.size(), slit.size());
    // Only the fourth point, at relative pressure 1e-3, is compared between the models.
    EXPECT_NE(cyl[3], slit[3]) << "the cylinder model gives other widths";
    EXPECT_NE(graph->GetCurve(0)->GetColumn(0)->GetNumbers(), slitShown) << "redrawn";
    EXPECT_EQ(HkResultLabels(*editor), leading);

    // A run without a distribution empties the curves and says there are no results.
    data->m_analysisTemperatureK = 0;
    // The temperature is changed directly in the data, not through the form, so the run has to be
    // requested.
    editor->Recalculate();
    EXPECT_EQ(hk->GetCalc(0).m_status, qvx::CHKCalc::eZeroTemperature);
    // Both curves remain in the graph with empty columns, so indexes 0 and 1 are still valid.
    EXPECT_EQ(graph->GetCurve(0)->GetColumn(0)->GetValueCount(), 0u);
    EXPECT_EQ(graph->GetCurve(1)->GetColumn(1)->GetValueCount(), 0u);
    EXPECT_EQ(HkResultLabels(*editor), std::vector<CStr>{HkEdText(kTxtHkNoResultsLabel)});
    EXPECT_EQ(HkResultValues(*editor), std::vector<CStr>{HkEdText(kTxtHkNoResults)});
    // Leaves the shared registry without a factory for this code, as the test set it at the start.
    psd::SetInteractiveEditorFactory(CHKReportType::kCode, nullptr);
}
