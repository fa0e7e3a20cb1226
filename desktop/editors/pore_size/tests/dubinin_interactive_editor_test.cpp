// The Dubinin report's interactive editor: opened through the report type for one method, it
// shows the picker on that method's transformed axis, stores a picked range as relative
// pressures and fits again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <cmath>

#include "desktop/editors/pore_size/dubinin_interactive_editor.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_options.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/pore_size/dubinin_report.h"
#include "desktop/reporttypes/pore_size/psd_options.h"
#include "desktop/reporttypes/pore_size/tests/psd_test_support.h"
#include "desktop/viewer/graph_pick_win.h"

namespace {

void DubInteractiveApp() {
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
    RegisterDubininEditorTemplates();
}

struct SDubInteractiveSample {
    SDubInteractiveSample() {
        type = static_cast<CDubininReportType*>(
            options.AddReportType(std::make_unique<CDubininReportType>(), true));
        type->Flags = {1, 1, 0};
        type->Doubles[DUB_EXPONENT] = 2;
        auto set = std::make_unique<GAD>(nullptr, &options);
        GAD* data = set.get();
        sets->InsertAt(0, std::move(set));
        data->m_densityConversionFactor = 0.0015468;
        data->m_crossSectionNm2 = 0.162;
        data->m_adsorptiveName = CStr(u"N2");
        data->m_analysisTemperatureK = 77.35;
        for (double x : {2e-4, 5e-4, 1e-3, 2e-3, 5e-3, 1e-2, 2e-2, 4e-2, 0.08, 0.2}) {
            CPressureData row;
            row.ValueAt(GAD::kRelative) = x;
            row.ValueAt(GAD::kAbsolute) = 760 * x;
            row.ValueAt(GAD::kQuantity) = psdtest::RadushkevichQuantity(x);
            data->m_points.push_back(row);
        }
        data->SetCounts(10, 0);
    }
    CReportOptionsBase options;
    CDubininReportType* type = nullptr;
    std::shared_ptr<GADList> sets = std::make_shared<GADList>();
};

CDubininInteractiveEditor* OpenDubInteractive() {
    CDubininInteractiveEditor* editor = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = dynamic_cast<CDubininInteractiveEditor*>(w)) editor = e;
    return editor;
}

}  // namespace

TEST(DubininInteractiveEditor, APickedRangeIsStoredAsRelativePressures) {
    DubInteractiveApp();
    SDubInteractiveSample sample;
    CDubininReportType& type = *sample.type;
    type.RadushkevichLow = 1e-4;
    type.RadushkevichHigh = 0.05;

    psd::SetInteractiveEditorFactory(CDubininReportType::kCode, nullptr);
    EXPECT_FALSE(type.OpenInteractiveEditor(nullptr, nullptr, sample.sets, 0)) << "none yet";
    RegisterDubininInteractiveEditor();
    ASSERT_TRUE(type.OpenInteractiveEditor(nullptr, nullptr, sample.sets,
                                           CDubininReportType::kFitRadushkevich));
    std::unique_ptr<CDubininInteractiveEditor> editor(OpenDubInteractive());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Mode(), CDubininReportType::kFitRadushkevich);

    // The picker runs against the pressure: P/Po 0.05 gives the low end (-log10 0.05)^2 and
    // 1e-4 the high end 4^2 = 16.
    auto* range =
        dynamic_cast<CReportGraphRangeWin*>(editor->GraphWindow(CDubininInteractiveEditor::kGraph));
    ASSERT_NE(range, nullptr);
    EXPECT_NEAR(range->Low(), std::pow(std::log10(20.0), 2), 1e-9);
    EXPECT_NEAR(range->High(), 16, 1e-9);

    // Dragged from x = 1 to x = 4: P/Po 10^-1 and 10^-2.
    editor->OnRangeChanged(CDubininInteractiveEditor::kGraph, true, 1, 4);
    EXPECT_NEAR(type.RadushkevichLow, 0.01, 1e-12);
    EXPECT_NEAR(type.RadushkevichHigh, 0.1, 1e-12);
    EXPECT_TRUE(editor->IsModified());
    EXPECT_EQ(type.AstakhovLow, 1e-4) << "the other method's range stays";
    // The form beside the graph shows the picked range.
    ASSERT_NE(editor->Form(), nullptr);
    auto* low = editor->Form()->GetWnd()->findChild<QLineEdit*>(QString("ctl%1").arg(kCtlDubDrLow));
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->text().trimmed(), QString("0.010000"));
    // The fit over the new range: the generating capacity 100 cm3/g STP.
    ASSERT_NE(type.GetResult(0), nullptr);
    EXPECT_NEAR(type.GetResult(0)->drV0, 100, 1e-6);
    // The graph the report type built: the fitted points on the curve under the line of the
    // generating equation, the other points on the linked curve.
    CReportGraphData* graph = editor->GraphItem(CDubininInteractiveEditor::kGraph);
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->GetCurveCount(), 1u);
    const CRSGraphCurveData* curve = graph->GetCurve(0);
    ASSERT_TRUE(curve->GetLinked() && curve->GetFitLine());
    const size_t fitted = curve->GetColumn(0)->GetValueCount();
    EXPECT_EQ(fitted, type.GetResult(0)->drFitCount);
    EXPECT_EQ(fitted + curve->GetLinked()->GetColumn(0)->GetValueCount(), 10u);
    EXPECT_NEAR(curve->GetFitLine()->m_curve.GetCoefficient(1), -0.15, 1e-9);
    EXPECT_NEAR(curve->GetFitLine()->m_curve.GetCoefficient(0), 2, 1e-9);
}

TEST(DubininInteractiveEditor, TheAstakhovAxisFollowsTheExponent) {
    DubInteractiveApp();
    SDubInteractiveSample sample;
    CDubininReportType& type = *sample.type;
    type.Doubles[DUB_EXPONENT] = 3;
    type.AstakhovLow = 1e-3;
    type.AstakhovHigh = 0.1;
    RegisterDubininInteractiveEditor();
    ASSERT_TRUE(type.OpenInteractiveEditor(nullptr, nullptr, sample.sets,
                                           CDubininReportType::kFitAstakhov));
    std::unique_ptr<CDubininInteractiveEditor> editor(OpenDubInteractive());
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(type.GetResult(0), nullptr);
    ASSERT_NEAR(type.GetResult(0)->daExponent, 3, 1e-9) << "the entered exponent of the last run";
    // The Astakhov axis of the editor is that exponent's: 0.1 lies at 1, 0.01 at 8.
    EXPECT_NEAR(type.TransformPressure(0.01, true), 8, 1e-9);
    auto* range =
        dynamic_cast<CReportGraphRangeWin*>(editor->GraphWindow(CDubininInteractiveEditor::kGraph));
    ASSERT_NE(range, nullptr);
    EXPECT_NEAR(range->Low(), 1, 1e-9) << "(-log10 0.1)^3";
    EXPECT_NEAR(range->High(), 27, 1e-9) << "(-log10 0.001)^3";

    // With exponent 2 the same pressures lie at 1 and 9 once the fit has run again.
    type.Doubles[DUB_EXPONENT] = 2;
    editor->Recalculate();
    EXPECT_NEAR(range->Low(), 1, 1e-9);
    EXPECT_NEAR(range->High(), 9, 1e-9);
    EXPECT_NEAR(type.UntransformX(range->High(), true), 1e-3, 1e-12);
}
