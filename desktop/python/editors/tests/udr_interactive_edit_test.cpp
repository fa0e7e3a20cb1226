// The interactive editor of a user-defined report: its panes follow what the script produced,
// a picked range goes into the report's own options and runs the script again, and only the
// report open in the editor runs.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include "desktop/python/editors/udr_interactive_edit.h"
#include "desktop/python/udr_type.h"
#include "desktop/report/gas_ads_data.h"

namespace {

void StartApp() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char name[] = "udr_interactive_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Five points at relative pressures from 0.05 to 0.3, each with a quantity of 100 times its
// pressure. The counts set below have to agree with the number of rows.
std::shared_ptr<GADList> Isotherm() {
    auto sets = std::make_shared<GADList>();
    auto set = std::make_unique<GAD>(nullptr, nullptr);
    std::vector<CPressureData> rows;
    for (double p : {0.05, 0.1, 0.15, 0.2, 0.3}) {
        CPressureData r;
        r.ValueAt(GAD::kRelative) = p;
        r.ValueAt(GAD::kQuantity) = 100 * p;
        rows.push_back(r);
    }
    set->AssignPoints(rows);
    set->SetCounts(5, 0);
    sets->InsertAt(0, std::move(set));
    return sets;
}

// Stores the script and makes the slot run it. Slots count from 0, so slot 1 is the second report.
uint32_t Use(ZEveZad::CUDRType& type, size_t slot, const char* script) {
    auto state = type.GetGasAdsState();
    state->Configs[slot]->Enabled = 1;
    state->Configs[slot]->ScriptId = state->Scripts->Add(CStr(u"s"), CStr::FromUtf8(script));
    return state->Configs[slot]->ScriptId;
}

TEST(UDRInteractiveEdit, PanesFollowTheScriptAndAPickedRangeRunsItAgain) {
    StartApp();
    ZEveZad::CUDRType type;
    Use(type, 1,
        "p, q, n, w, c, m, d = isotherm()\n"
        "graph('G', 'x', 'y').add('a', p, q)\n"
        "summary('S').add('Points', ['count'], [len(p)])\n");
    // A second enabled report, there to show that the editor neither runs it nor changes its
    // options.
    Use(type, 3, "summary('Other').add('x', ['a'], [1])\n");
    auto state = type.GetGasAdsState();
    auto sets = Isotherm();
    {
        // Building the editor already runs the open report once, which is why its panes and
        // results can be checked without any further call.
        CUDRInteractiveEdit editor(nullptr, type, sets, 1);
        EXPECT_EQ(state->Configs[1]->InInteractiveEdit, 1);
        EXPECT_EQ(state->SubReports[3]->GetCount(), 0u) << "only the open report runs";
        ASSERT_NE(editor.GraphWindow(CUDRInteractiveEdit::kFirstGraph), nullptr);
        // The script makes one graph, so the pane for a second one shows its message instead.
        EXPECT_TRUE(editor.IsMessageShown(CUDRInteractiveEdit::kSecondGraph));
        EXPECT_FALSE(editor.IsMessageShown(CUDRInteractiveEdit::kSummary));
        ASSERT_NE(editor.ResultsBuilder(), nullptr);
        // The last value is the script's len(p): all five points lie in the report's initial
        // range.
        EXPECT_EQ(editor.ResultsBuilder()->GetValueColumn()->GetTexts().back(), u"5");

        // The picker starts at the report's own range.
        ASSERT_NE(editor.RangeWindow(), nullptr);
        EXPECT_DOUBLE_EQ(editor.RangeWindow()->High(), 1.0);
        bool told = false;
        editor.onModified = [&told] { told = true; };
        // The picked range replaces that of the open report alone and triggers a new run before
        // the call returns.
        editor.OnRangePicked(0, true, 0.1, 0.2, {});
        EXPECT_DOUBLE_EQ(state->Configs[1]->PressureRange.GetLow(), 0.1);
        EXPECT_DOUBLE_EQ(state->Configs[1]->PressureRange.GetHigh(), 0.2);
        EXPECT_DOUBLE_EQ(state->Configs[3]->PressureRange.GetHigh(), 1.0) << "another report's";
        EXPECT_TRUE(told) << "the view that hosts the editor hears of the change";
        // Of the five pressures 0.1, 0.15 and 0.2 remain, so both ends of the picked range count
        // as inside.
        EXPECT_EQ(editor.ResultsBuilder()->GetValueColumn()->GetTexts().back(), u"3");
    }
    // The flag is cleared when the editor is destroyed, hence the inner block around it.
    EXPECT_EQ(state->Configs[1]->InInteractiveEdit, 0);
}

TEST(UDRInteractiveEdit, ASummaryWithoutRowsGivesItsMessagePane) {
    StartApp();
    ZEveZad::CUDRType type;
    Use(type, 0, "summary('S')\n");
    CUDRInteractiveEdit editor(nullptr, type, Isotherm(), 0);
    // A summary that was created but got no rows counts as nothing to show. The script makes no
    // graph either, so the first graph pane shows its message as well.
    EXPECT_TRUE(editor.IsMessageShown(CUDRInteractiveEdit::kSummary));
    EXPECT_TRUE(editor.IsMessageShown(CUDRInteractiveEdit::kFirstGraph));
}

}  // namespace
