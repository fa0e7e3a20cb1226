// The BET report's interactive editor: opened through the report type as the program opens it,
// it shows the fit over the stored range on the BET and Rouquerol plots, and a range picked on
// either changes the result and the other plot.
#include <gtest/gtest.h>

#include <QApplication>

#include "desktop/editors/surface_area/bet_interactive_editor.h"
#include "desktop/editors/surface_area/surface_area_editors.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/reporttypes/surface_area/sa_values.h"

namespace {

QApplication& BetEditorApp() {
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qApp ? qApp : new QApplication(argc, argv);
    return *app;
}

double Bet(double qm, double c, double x) {
    return qm * c * x / ((1 - x) * (1 - x + c * x));
}

bool Shows(const CBETInteractiveEditor& editor, const char16_t* text) {
    const COptionTableBuilder* results = editor.ResultsBuilder();
    if (!results || !results->GetValueColumn()) return false;
    for (const CStr& t : results->GetValueColumn()->GetTexts())
        if (t.Text().find(text) != std::u16string::npos) return true;
    return false;
}

TEST(BetInteractiveEditor, APickedRangeChangesTheFitAndIsStored) {
    BetEditorApp();
    CReportOptionsBase options;
    auto* bet = static_cast<CBETReportType*>(
        options.AddReportType(std::make_unique<CBETReportType>(), true));
    auto sets = std::make_shared<GADList>();
    auto set = std::make_unique<GAD>(nullptr, &options);
    GAD* data = set.get();
    sets->InsertAt(0, std::move(set));
    data->m_crossSectionNm2 = 0.162;
    // Two BET isotherms joined at P/Po 0.15: monolayer 100 cm3/g STP below, 120 above (C 100
    // for both). By hand, the area is Qm x 6.02214e23 x 0.162e-18 / 22414: 435.2578 m2/g for
    // the lower points and 522.3094 m2/g for the upper ones.
    for (double x : {0.05, 0.08, 0.11, 0.14, 0.18, 0.22, 0.26, 0.30}) {
        CPressureData row;
        row.ValueAt(GAD::kRelative) = x;
        row.ValueAt(GAD::kAbsolute) = 760 * x;
        row.ValueAt(GAD::kQuantity) = Bet(x < 0.15 ? 100 : 120, 100, x);
        data->m_points.push_back(row);
    }
    data->SetCounts(8, 0);
    bet->SetFitRange(0.04, 0.145);

    // The program opens the editor through the report type once the editors are registered.
    sa::SetInteractiveEditorFactory(kCodeBet, nullptr);
    EXPECT_FALSE(bet->OpenInteractiveEditor(nullptr, nullptr, sets, 0)) << "none registered";
    RegisterSurfaceAreaEditors();
    ASSERT_TRUE(bet->OpenInteractiveEditor(nullptr, nullptr, sets, 0));
    CBETInteractiveEditor* editor = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = dynamic_cast<CBETInteractiveEditor*>(w)) editor = e;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(CStr::FromQString(editor->windowTitle()), bet->GetTitle());
    ASSERT_NE(editor->GraphWindow(CBETInteractiveEditor::kTransform), nullptr);
    ASSERT_NE(editor->GraphWindow(CBETInteractiveEditor::kRouquerol), nullptr);
    EXPECT_NE(editor->RangeWindow(), nullptr) << "the isotherm with the report's range";
    EXPECT_TRUE(Shows(*editor, u"435.2578")) << "the fit over the stored range";

    // A range dragged on the Rouquerol plot is the line-fit range of both plots.
    editor->OnRangeChanged(CBETInteractiveEditor::kRouquerol, true, 0.31, 0.17);
    EXPECT_DOUBLE_EQ(bet->GetPressureLimitLow(), 0.17);
    EXPECT_DOUBLE_EQ(bet->GetPressureLimitHigh(), 0.31);
    EXPECT_TRUE(editor->IsModified());
    EXPECT_TRUE(Shows(*editor, u"522.3094"));
    EXPECT_FALSE(Shows(*editor, u"435.2578"));
    // Both plots hold the four points of the new range: the transform plot the BET transform,
    // the Rouquerol plot Q (1 - P/Po) of the points as generated.
    const CReportGraphData* transform = editor->GraphItem(CBETInteractiveEditor::kTransform);
    const CReportGraphData* rouquerol = editor->GraphItem(CBETInteractiveEditor::kRouquerol);
    ASSERT_TRUE(transform && rouquerol);
    EXPECT_EQ(transform->GetCurve(0)->GetColumn(0)->GetValueCount(), 4u);
    const CDataSetColumn* x = rouquerol->GetCurve(0)->GetColumn(0);
    const CDataSetColumn* y = rouquerol->GetCurve(0)->GetColumn(1);
    ASSERT_EQ(x->GetValueCount(), 4u);
    ASSERT_EQ(y->GetValueCount(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        const double p = x->GetNumbers()[k];
        EXPECT_NEAR(y->GetNumbers()[k], Bet(120, 100, p) * (1 - p), 1e-9) << p;
    }
    // And a drag on the transform plot moves it back.
    editor->OnRangeChanged(CBETInteractiveEditor::kTransform, true, 0.04, 0.145);
    EXPECT_DOUBLE_EQ(bet->GetPressureLimitHigh(), 0.145);
    EXPECT_EQ(rouquerol->GetCurve(0)->GetColumn(0)->GetValueCount(), 4u);
    EXPECT_TRUE(Shows(*editor, u"435.2578"));
    editor->close();
    QApplication::processEvents();
    EXPECT_EQ(bet->interactive, 0) << "closing the editor ends the interactive run";
    sa::SetInteractiveEditorFactory(kCodeBet, nullptr);
}

}  // namespace
