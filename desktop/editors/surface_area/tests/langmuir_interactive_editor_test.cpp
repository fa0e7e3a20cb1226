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

// Two Langmuir isotherms q = Qm b P / (1 + b P), b 0.05 per mmHg, joined at 120 mmHg: Qm `below`
// cm3/g STP below, `above` above; nine points from 10 to 400 mmHg.
void FillLangmuir(GAD& data, double below, double above) {
    data.m_crossSectionNm2 = 0.162;
    for (double p : {10.0, 20.0, 40.0, 70.0, 100.0, 150.0, 200.0, 300.0, 400.0}) {
        CPressureData row;
        row.ValueAt(GAD::kAbsolute) = p;
        row.ValueAt(GAD::kRelative) = p / 760;
        const double qm = p < 120 ? below : above;
        row.ValueAt(GAD::kQuantity) = qm * 0.05 * p / (1 + 0.05 * p);
        data.m_points.push_back(row);
    }
    data.SetCounts(9, 0);
}

CLangmuirInteractiveEditor* OpenedLangmuirEditor() {
    CLangmuirInteractiveEditor* editor = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = dynamic_cast<CLangmuirInteractiveEditor*>(w)) editor = e;
    return editor;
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
    // Qm 10 cm3/g STP below 120 mmHg, 12 above. By hand the area is
    // Qm x 6.02214e23 x 0.162e-18 / 22414: 43.5258 m2/g below and 52.2309 m2/g above.
    FillLangmuir(*data, 10, 12);
    langmuir->pressureRange.Set(0, 760, 0);
    langmuir->SetPressureRange(0, 110);

    RegisterSurfaceAreaEditors();
    ASSERT_TRUE(langmuir->OpenInteractiveEditor(nullptr, nullptr, sets, 0));
    CLangmuirInteractiveEditor* editor = OpenedLangmuirEditor();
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

// The editor's Langmuir plot draws what the Langmuir plot's options say: an overlay sample's
// curve beside the sample's, each fitted over its own sample's range, and fixed axis ranges.
// The overlay is Qm 20 throughout: P/Q = 1 / (Qm b) + P / Qm = 1 + 0.05 P, 6 at 100 mmHg.
TEST(LangmuirInteractiveEditor, ThePlotDrawsTheOverlaysAndTheAxisRangesOfItsOptions) {
    LangmuirEditorApp();
    CReportOptionsBase options, overlayOptions;
    auto* langmuir = static_cast<CLangmuirReportType*>(
        options.AddReportType(std::make_unique<CLangmuirReportType>(), true));
    auto* overlayLangmuir = static_cast<CLangmuirReportType*>(
        overlayOptions.AddReportType(std::make_unique<CLangmuirReportType>(), true));
    auto sets = std::make_shared<GADList>();
    sets->InsertAt(0, std::make_unique<GAD>(nullptr, &options));
    sets->InsertAt(1, std::make_unique<GAD>(nullptr, &overlayOptions));
    FillLangmuir(*sets->GetAt(0), 10, 12);
    FillLangmuir(*sets->GetAt(1), 20, 20);
    langmuir->SetPressureRange(0, 110);
    overlayLangmuir->SetPressureRange(0, 1000);
    langmuir->EnableOverlays(true);
    SLangmuirPlot& plotOptions = langmuir->langmuirPlotOptions;
    plotOptions.xAuto = plotOptions.yAuto = 0;
    plotOptions.xLow = 0;
    plotOptions.xHigh = 500;
    plotOptions.yLow = 0;
    plotOptions.yHigh = 30;

    RegisterSurfaceAreaEditors();
    ASSERT_TRUE(langmuir->OpenInteractiveEditor(nullptr, nullptr, sets, 0));
    CLangmuirInteractiveEditor* editor = OpenedLangmuirEditor();
    ASSERT_NE(editor, nullptr);
    const CReportGraphData* plot = editor->GraphItem(CLangmuirInteractiveEditor::kTransform);
    ASSERT_NE(plot, nullptr);
    ASSERT_EQ(plot->GetCurveCount(), 2u) << "the sample and the overlay sample";
    const CRSGraphCurveData* sample = plot->GetCurve(0);
    const CRSGraphCurveData* overlay = plot->GetCurve(1);
    EXPECT_EQ(sample->GetColumn(0)->GetValueCount(), 5u) << "the sample's points to 110 mmHg";
    EXPECT_EQ(overlay->GetColumn(0)->GetValueCount(), 9u) << "every point in its own range";
    ASSERT_NE(overlay->GetLinked(), nullptr);
    EXPECT_EQ(overlay->GetLinked()->GetColumn(0)->GetValueCount(), 0u);
    const TFormatter<double>& pf = DPressureAbs::Formatter();
    const TFormatter<double>& tf = DLangmuirTransform::Formatter();
    ASSERT_NE(overlay->GetFitLine(), nullptr);
    EXPECT_NEAR(overlay->GetFitLine()->m_curve.Evaluate(pf.ToDisplayUnits(100)),
                tf.ToDisplayUnits(6), 1e-6);
    EXPECT_NE(overlay->m_color, sample->m_color);
    EXPECT_TRUE(Shows(*editor, u"43.5258")) << "the results are the sample's";

    const CRSGraphAxisData* x = plot->FindAxis(1);
    const CRSGraphAxisData* y = plot->FindAxis(2);
    ASSERT_TRUE(x && y);
    EXPECT_EQ(x->m_options[1] + x->m_options[2], 0) << "a fixed x range";
    EXPECT_DOUBLE_EQ(x->m_storedMin, pf.ToDisplayUnits(0));
    EXPECT_DOUBLE_EQ(x->m_storedMax, pf.ToDisplayUnits(500));
    EXPECT_EQ(y->m_options[1] + y->m_options[2], 0) << "a fixed y range";
    EXPECT_DOUBLE_EQ(y->m_storedMax, tf.ToDisplayUnits(30));
    delete editor;
}

}  // namespace
