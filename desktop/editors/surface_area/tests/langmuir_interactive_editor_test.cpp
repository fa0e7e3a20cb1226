// The Langmuir report's interactive editor: opened through the report type as the program opens
// it, it fits over the stored pressure range, and a range picked on the Langmuir plot is stored in
// the report's unit and changes the result.
#include <gtest/gtest.h>

#include <QApplication>

#include "desktop/editors/surface_area/langmuir_interactive_editor.h"
#include "desktop/editors/surface_area/surface_area_editors.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/surface_area/langmuir_report.h"

namespace {

void LangmuirEditorApp() {
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
}

bool Shows(const CLangmuirInteractiveEditor& editor, const char16_t* text) {
    const COptionTableBuilder* results = editor.ResultsBuilder();
    if (!results || !results->GetValueColumn()) return false;
    for (const CStr& t : results->GetValueColumn()->GetTexts())
        if (t.Text().find(text) != std::u16string::npos) return true;
    return false;
}

TEST(LangmuirInteractiveEditor, APickedPressureRangeChangesTheFitAndIsStored) {
    LangmuirEditorApp();
    CReportOptionsBase options;
    auto* langmuir = static_cast<CLangmuirReportType*>(
        options.AddReportType(std::make_unique<CLangmuirReportType>(), true));
    auto sets = std::make_shared<GADList>();
    auto set = std::make_unique<GAD>(nullptr, &options);
    GAD* data = set.get();
    sets->InsertAt(0, std::move(set));
    data->m_crossSectionNm2 = 0.162;
    // Two Langmuir isotherms q = Qm b P / (1 + b P), b 0.05 per mmHg, joined at 120 mmHg: Qm 10
    // cm3/g STP below, 12 above. By hand the area is Qm x 6.02214e23 x 0.162e-18 / 22414:
    // 43.5258 m2/g below and 52.2309 m2/g above.
    for (double p : {10.0, 20.0, 40.0, 70.0, 100.0, 150.0, 200.0, 300.0, 400.0}) {
        CPressureData row;
        row.ValueAt(GAD::kAbsolute) = p;
        row.ValueAt(GAD::kRelative) = p / 760;
        const double qm = p < 120 ? 10 : 12;
        row.ValueAt(GAD::kQuantity) = qm * 0.05 * p / (1 + 0.05 * p);
        data->m_points.push_back(row);
    }
    data->SetCounts(9, 0);
    langmuir->pressureRange.Set(0, 760, 0);
    langmuir->SetPressureRange(0, 110);

    RegisterSurfaceAreaEditors();
    ASSERT_TRUE(langmuir->OpenInteractiveEditor(nullptr, nullptr, sets, 0));
    CLangmuirInteractiveEditor* editor = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = dynamic_cast<CLangmuirInteractiveEditor*>(w)) editor = e;
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->GraphWindow(CLangmuirInteractiveEditor::kTransform), nullptr);
    EXPECT_NE(editor->RangeWindow(), nullptr) << "the isotherm with the report's range";
    EXPECT_TRUE(Shows(*editor, u"43.5258")) << "the fit over the stored range";

    // The picker works in the user's pressure unit; the options keep the internal one.
    const TFormatter<double>& pf = DPressureAbs::Formatter();
    editor->OnRangeChanged(CLangmuirInteractiveEditor::kTransform, true, pf.ToDisplayUnits(450),
                           pf.ToDisplayUnits(140));
    EXPECT_NEAR(langmuir->GetLowPressure(), 140, 1e-9);
    EXPECT_NEAR(langmuir->GetHighPressure(), 450, 1e-9);
    EXPECT_TRUE(editor->IsModified());
    EXPECT_TRUE(Shows(*editor, u"52.2309"));
    const CReportGraphData* plot = editor->GraphItem(CLangmuirInteractiveEditor::kTransform);
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->GetCurve(0)->GetColumn(0)->GetValueCount(), 4u) << "the points in range";
    EXPECT_EQ(plot->GetCurve(0)->GetLinked()->GetColumn(0)->GetValueCount(), 5u);
    // An end dragged beyond what an absolute pressure keeps (1000 mmHg) is held at that limit.
    editor->OnRangeChanged(CLangmuirInteractiveEditor::kTransform, true, pf.ToDisplayUnits(140),
                           pf.ToDisplayUnits(1500));
    EXPECT_NEAR(langmuir->GetLowPressure(), 140, 1e-9);
    EXPECT_NEAR(langmuir->GetHighPressure(), pf.GetMaximum(), 1e-9);
    EXPECT_DOUBLE_EQ(pf.GetMaximum(), 1000);
    editor->close();
    QApplication::processEvents();
    EXPECT_EQ(langmuir->interactive, 0) << "closing the editor ends the interactive run";
}

}  // namespace
