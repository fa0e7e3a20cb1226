// The Horvath-Kawazoe interactive editor: opened through the report type, it shows the options
// form beside the first plot and the results, and a changed option redraws both.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>

#include "desktop/editors/pore_size/hk_interactive_editor.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/pore_size/hk_report.h"
#include "desktop/reporttypes/pore_size/psd_options.h"

namespace {

void HkInteractiveApp() {
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
    RegisterHKEditorTemplates();
}

bool HkResultsShow(const CHKInteractiveEditor& editor, const CStr& text) {
    const COptionTableBuilder* results = editor.ResultsBuilder();
    if (!results || !results->GetValueColumn()) return false;
    for (const CStr& t : results->GetValueColumn()->GetTexts())
        if (t.Text().find(text.Text()) != std::u16string::npos) return true;
    return false;
}

}  // namespace

TEST(HkInteractiveEditor, AChangedOptionRedrawsTheGraphAndTheResults) {
    HkInteractiveApp();
    CReportOptionsBase options;
    auto* hk =
        static_cast<CHKReportType*>(options.AddReportType(std::make_unique<CHKReportType>(), true));
    hk->physParams.selectedAdsorbent = 3;
    auto sets = std::make_shared<GADList>();
    auto set = std::make_unique<GAD>(nullptr, &options);
    GAD* data = set.get();
    sets->InsertAt(0, std::move(set));
    data->m_densityConversionFactor = 0.0015468;
    data->m_adsorptiveName = CStr(u"N2");
    data->m_analysisTemperatureK = 77.35;
    double q = 50;
    for (double x : {1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 0.05}) {
        CPressureData row;
        row.ValueAt(GAD::kRelative) = x;
        row.ValueAt(GAD::kAbsolute) = 760 * x;
        row.ValueAt(GAD::kQuantity) = q;
        q += 20;
        data->m_points.push_back(row);
    }
    data->SetCounts(6, 0);

    psd::SetInteractiveEditorFactory(CHKReportType::kCode, nullptr);
    EXPECT_FALSE(hk->OpenInteractiveEditor(nullptr, nullptr, sets, 0)) << "none registered";
    RegisterHKInteractiveEditor();
    ASSERT_TRUE(hk->OpenInteractiveEditor(nullptr, nullptr, sets, 0));
    CHKInteractiveEditor* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = dynamic_cast<CHKInteractiveEditor*>(w)) found = e;
    std::unique_ptr<CHKInteractiveEditor> editor(found);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->Form(), nullptr);
    const CReportGraphData* graph = editor->GraphItem(CHKInteractiveEditor::kGraph);
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(graph->GetCurve(0), nullptr);
    EXPECT_EQ(graph->GetCurve(0)->GetColumn(0)->GetValueCount(), 6u) << "one width per point";
    EXPECT_TRUE(HkResultsShow(*editor, CStr::CStrFromResource(kTxtHkSlit)));
    std::vector<double> slit;
    ASSERT_TRUE(hk->GetColumnValues(slit, CHKReportType::kColWidth, 0));

    // The cylinder model through the form's own button: the run follows at once.
    auto* cylinder =
        editor->Form()->GetWnd()->findChild<QAbstractButton*>(QString("ctl%1").arg(kCtlHkSlit + 1));
    ASSERT_NE(cylinder, nullptr);
    cylinder->click();
    EXPECT_EQ(hk->poreGeometry, qvx::CHKCalc::eCylinder);
    EXPECT_TRUE(HkResultsShow(*editor, CStr::CStrFromResource(kTxtHkCylinder)));
    std::vector<double> cyl;
    ASSERT_TRUE(hk->GetColumnValues(cyl, CHKReportType::kColWidth, 0));
    ASSERT_EQ(cyl.size(), slit.size());
    EXPECT_NE(cyl[3], slit[3]) << "the cylinder model gives other widths";
    psd::SetInteractiveEditorFactory(CHKReportType::kCode, nullptr);
}
