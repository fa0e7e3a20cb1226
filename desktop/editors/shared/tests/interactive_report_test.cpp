// The common part of the classic interactive editors: what opening an editor switches in the
// report's options, the range and single points picked on the isotherm going into the options
// (only at the end of a drag unless the editor is live), the report's context menu and its
// commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>

#include "desktop/core/formatted_value.h"
#include "desktop/editors/pore_size/bjh_interactive_editor.h"
#include "desktop/editors/pore_size/hk_interactive_editor.h"
#include "desktop/editors/shared/interactive_report.h"
#include "desktop/editors/surface_area/bet_interactive_editor.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/imported_pore_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/isotherm/isotherm_graphs.h"
#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/reporttypes/pore_size/hk_report.h"
#include "desktop/reporttypes/surface_area/bet_report.h"
#include "desktop/viewer/graph_pick_win.h"
#include "desktop/viewer/tests/pick_drag.h"

namespace {

// Every test that opens an editor calls this first, since the editors are windows and need an
// application. An application made by another test of the same program is reused, because Qt
// allows only one at a time.
void InteractiveReportApp() {
    // QApplication keeps references to argc and argv, so they have to live as long as it does,
    // hence the statics.
    static int argc = 1;
    static char name[] = "desktop_editors_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
    RegisterBJHEditorTemplates();
    RegisterHKEditorTemplates();
}

// A report type with the code of the Langmuir report, whose ranges are absolute pressures.
class CAbsoluteRangeReport : public CReportType {
public:
    CStr GetClassName() const override { return CStr(u"AbsoluteRangeReport"); }
    CStr GetTitle() const override { return CStr(u"Absolute"); }
    CStr GetReportName() const override { return GetTitle(); }
    int GetSelectedOutputCount() const override { return 0; }
    int GetEditorTemplateId() const override { return 0; }
    // The report code is what matters in this class; the other overrides are the least that makes
    // it a complete report type.
    uint16_t GetReportTypeCode() const override { return 104; }
    std::unique_ptr<CReportTypeBase> CreateInstance(CCoordSubset*) const override {
        return std::make_unique<CAbsoluteRangeReport>();
    }
    bool DoPlotReport(GADList&, int) override { return true; }
};

// Report options with a BET, a BJH adsorption and an absolute-range report, and one data set of
// eight adsorption points (P/Po 0.05 .. 0.40).
struct SInteractiveSample {
    // Only the BET report is added as selected, and the tests of the select command and of the
    // menu's check mark rely on that.
    SInteractiveSample() {
        bet = static_cast<CBETReportType*>(
            options.AddReportType(std::make_unique<CBETReportType>(), true));
        bjh = static_cast<CBJHBaseReportType*>(
            options.AddReportType(std::make_unique<CBJHAdReportType>(), false));
        absolute = options.AddReportType(std::make_unique<CAbsoluteRangeReport>(), false);
        auto owned = std::make_unique<GAD>(nullptr, &options);
        // The plain pointer is taken before the list receives ownership; after the move, owned is
        // empty.
        set = owned.get();
        sets->InsertAt(0, std::move(owned));
        set->m_crossSectionNm2 = 0.162;
        for (double x : {0.05, 0.08, 0.11, 0.14, 0.18, 0.22, 0.30, 0.40}) {
            CPressureData row;
            row.ValueAt(GAD::kRelative) = x;
            // The absolute pressure goes with a saturation pressure of 760, so P/Po 0.05 is stored
            // as 38. The quantity below follows from the BET equation: at 0.05 it is 500 / (0.95 *
            // 5.95), about 88.5.
            row.ValueAt(GAD::kAbsolute) = 760 * x;
            // BET with Qm 100 and C 100.
            row.ValueAt(GAD::kQuantity) = 100 * 100 * x / ((1 - x) * (1 - x + 100 * x));
            set->m_points.push_back(row);
        }
        // The counts say how the points divide into branches, eight for adsorption and none for
        // desorption, and have to match the points pushed above.
        set->SetCounts(8, 0);
    }
    // Declared before the sets, so it is destroyed after them: the data set holds a pointer to
    // these options. The report pointers below own nothing and point into it as well.
    CReportOptionsBase options;
    CBETReportType* bet = nullptr;
    CBJHBaseReportType* bjh = nullptr;
    CReportType* absolute = nullptr;
    std::shared_ptr<GADList> sets = std::make_shared<GADList>();
    GAD* set = nullptr;
};

struct SMenuCount {
    int commands = 0;
    int separators = 0;
};

// Lets the editor add its items at position 0 of the menu and counts the result, so the menu
// should be empty beforehand if only the editor's items are to be counted.
SMenuCount CountMenu(CInteractiveReport& editor, QMenu& menu) {
    editor.AddContextMenuItems(menu, 0);
    SMenuCount n;
    for (QAction* a : menu.actions()) (a->isSeparator() ? n.separators : n.commands)++;
    return n;
}

// The items carry their command number as data. A separator has none and reads as 0, so 0 is no
// useful command to look for.
QAction* MenuCommand(QMenu& menu, int command) {
    for (QAction* a : menu.actions())
        if (a->data().toInt() == command) return a;
    return nullptr;
}

}  // namespace

TEST(InteractiveReport, OpeningSwitchesOffWhatTheSampleCannotShowAndFlagsTheReport) {
    InteractiveReportApp();
    SInteractiveSample s;
    // Both flags start at 1 so that the zeros expected later can only come from opening the
    // editors.
    s.bet->overlaysEnabled = s.bet->importedDataEnabled = 1;
    s.bjh->overlaysEnabled = s.bjh->importedDataEnabled = 1;
    {
        // The inner scope closes both editors before the last two checks, which need the reports
        // as they are left afterwards.
        CBETInteractiveEditor bet(nullptr, *s.bet, s.sets);
        CBJHInteractiveEditor bjh(nullptr, *s.bjh, s.sets);
        // One data set: no overlay samples to show.
        EXPECT_EQ(s.bet->overlaysEnabled, 0);
        EXPECT_EQ(s.bjh->overlaysEnabled, 0);
        // BET never shows imported pore data; BJH not while the sample holds none.
        EXPECT_EQ(s.bet->importedDataEnabled, 0);
        EXPECT_EQ(s.bjh->importedDataEnabled, 0);
        EXPECT_EQ(s.bet->interactive, 1);
        EXPECT_EQ(s.bjh->interactive, 1);
        // Flags that opening itself switches off do not count as the user's change, otherwise an
        // untouched editor would appear modified.
        EXPECT_FALSE(bjh.IsModified()) << "opening changes nothing";
    }
    EXPECT_EQ(s.bet->interactive, 0) << "closing ends the interactive run";
    EXPECT_EQ(s.bjh->interactive, 0);
}

TEST(InteractiveReport, ThePoreSizeReportsAreExactlyTheirCodes) {
    std::vector<uint16_t> poreSize;
    // Scans a span wider than the expected codes, in rising order, so one comparison finds a
    // missing code as well as an extra one. No application is needed, as the function is static
    // and opens no window.
    for (uint16_t code = 100; code <= 130; ++code)
        if (CInteractiveReport::IsPoreSizeReport(code)) poreSize.push_back(code);
    EXPECT_EQ(poreSize, (std::vector<uint16_t>{106, 107, 108, 118, 120, 121, 125}));
}

TEST(InteractiveReport, ARangeDraggedOnTheIsothermIsStoredOnlyWhenTheButtonIsReleased) {
    InteractiveReportApp();
    SInteractiveSample s;
    // Set before the editor is made, because its range window takes its starting ends from the
    // report. The flag 1 marks relative pressures.
    s.bjh->pressureRange.Set(0.1, 0.35, 1);
    CBJHInteractiveEditor editor(nullptr, *s.bjh, s.sets);
    // The drag below works with pixel positions, so the window has to be shown and laid out first.
    editor.show();
    QApplication::processEvents();
    CReportGraphRangeWin* range = editor.RangeWindow();
    ASSERT_NE(range, nullptr);
    EXPECT_TRUE(range->isVisible());
    EXPECT_DOUBLE_EQ(range->Low(), 0.1);
    EXPECT_DOUBLE_EQ(range->High(), 0.35);
    // The stored range is marked on the isotherm: P/Po 0.11 .. 0.30, five points.
    const CRSGraphCurveData* curve = editor.RangeGraph()->GetCurve(0);
    ASSERT_NE(curve, nullptr);
    ASSERT_NE(curve->GetColumn(4), nullptr);
    // Column 4 holds one mark per point. The points at 0.05 and 0.08 lie below 0.1 and the one at
    // 0.40 above 0.35, which leaves indexes 2 to 6.
    EXPECT_EQ(curve->GetColumn(4)->GetNumbers(), (std::vector<double>{0, 0, 1, 1, 1, 1, 1, 0}));

    // Drag the low end to the right with the mouse: nothing is stored until the release.
    const std::vector<SPickLine> lines = range->RangeLines();
    ASSERT_EQ(lines.size(), 2u);
    // Takes hold of the low line at half its height, then aims halfway towards the high line. On
    // the linear axis that is near 0.225, so the ends cannot cross.
    const QPoint from(lines[0].line.x1(), (lines[0].line.y1() + lines[0].line.y2()) / 2);
    const QPoint to = from + QPoint((lines[1].line.x1() - from.x()) / 2, 0);
    // Leaves the mouse button down, so the next three checks see the state in the middle of a
    // drag. The release further down is what stores the range.
    pickdrag::PressAndDrag(range, from, to);
    EXPECT_GT(range->Low(), 0.1) << "the window follows the mouse";
    EXPECT_DOUBLE_EQ(s.bjh->pressureRange.GetLow(), 0.1) << "not stored while dragging";
    EXPECT_FALSE(editor.IsModified());
    QTest::mouseRelease(range, Qt::LeftButton, {}, to);
    // The stored end has to equal the window's exactly, since the pixel position makes the value
    // itself hard to predict.
    EXPECT_DOUBLE_EQ(s.bjh->pressureRange.GetLow(), range->Low());
    EXPECT_GT(s.bjh->pressureRange.GetLow(), 0.1);
    EXPECT_EQ(s.bjh->pressureRange.GetFlag(), 1) << "relative pressures";
    EXPECT_TRUE(editor.IsModified());
}

TEST(InteractiveReport, PickedSinglePointsAreStoredInTheSamplesDataForTheReport) {
    InteractiveReportApp();
    SInteractiveSample s;
    CBJHInteractiveEditor editor(nullptr, *s.bjh, s.sets);
    // One flag for each of the eight points, where 1 excludes the point: here those at P/Po 0.11
    // and 0.22.
    const std::vector<uint16_t> flags{0, 0, 1, 0, 0, 1, 0, 0};
    editor.OnRangePicked(0, true, 0.06, 0.31, flags);
    EXPECT_DOUBLE_EQ(s.bjh->pressureRange.GetLow(), 0.06);
    EXPECT_DOUBLE_EQ(s.bjh->pressureRange.GetHigh(), 0.31);
    std::vector<uint16_t> stored;
    s.set->GetPointSelection(true, s.bjh->GetReportTypeCode(), stored);
    EXPECT_EQ(stored, flags);
    // The vector still holds the BJH flags from the call above, so the zeros show that the
    // selection was really read for the BET code.
    s.set->GetPointSelection(true, s.bet->GetReportTypeCode(), stored);
    EXPECT_EQ(stored, std::vector<uint16_t>(8, 0)) << "another report's points are its own";
    // The range's points less the excluded ones are marked.
    EXPECT_EQ(editor.RangeGraph()->GetCurve(0)->GetColumn(4)->GetNumbers(),
              (std::vector<double>{0, 1, 0, 1, 1, 0, 1, 0}));
}

TEST(InteractiveReport, TheMicroporeReportsPickOnALogarithmicPressureAxis) {
    InteractiveReportApp();
    SInteractiveSample s;
    auto* hk = static_cast<CHKReportType*>(
        s.options.AddReportType(std::make_unique<CHKReportType>(), false));
    CHKInteractiveEditor editor(nullptr, *hk, s.sets);
    ASSERT_NE(editor.RangeGraph(), nullptr);
    const CRSGraphAxisData* x = isograph::FindGraphAxis(*editor.RangeGraph(), isograph::kXAxisId);
    ASSERT_NE(x, nullptr);
    // The first axis option is 0 for a logarithmic and 1 for a linear axis, as the BJH check at
    // the end of this test shows.
    EXPECT_EQ(x->m_options[0], 0) << "logarithmic";
    EXPECT_DOUBLE_EQ(x->m_storedMin, 1e-10);
    EXPECT_DOUBLE_EQ(x->m_storedMax, 1);
    // A low end of 1e-6 must come through unchanged; it lies well inside the axis, which starts at
    // 1e-10. The empty list passes no single points.
    editor.OnRangePicked(0, true, 1e-6, 0.2, {});
    EXPECT_DOUBLE_EQ(hk->pressureRange.GetLow(), 1e-6);
    EXPECT_DOUBLE_EQ(hk->pressureRange.GetHigh(), 0.2);
    // Not a micropore report: the BJH isotherm keeps its linear axis.
    CBJHInteractiveEditor bjh(nullptr, *s.bjh, s.sets);
    EXPECT_EQ(isograph::FindGraphAxis(*bjh.RangeGraph(), isograph::kXAxisId)->m_options[0], 1);
}

TEST(InteractiveReport, AnAbsoluteRangeIsStoredInTheInternalUnitWithinTheFormattersRange) {
    InteractiveReportApp();
    SInteractiveSample s;
    // Uses the common editor class directly, as this report type has no editor of its own. The
    // same object is passed for both report arguments.
    CInteractiveReport editor(nullptr, *s.absolute, *s.absolute, s.sets);
    const TFormatter<double>& f = DPressureAbs::Formatter();
    // The editor receives picked values in display units. Converting 200 here and expecting 200
    // back keeps the test independent of the unit in use; the round trip is why the low end is
    // compared with a tolerance.
    const double low = f.ToDisplayUnits(200);
    // The high end of 1e30 is far beyond what the formatter accepts, so it has to be stored as the
    // formatter's maximum.
    editor.OnRangePicked(0, true, low, 1e30, {});
    EXPECT_NEAR(s.absolute->pressureRange.GetLow(), 200, 1e-9);
    EXPECT_DOUBLE_EQ(s.absolute->pressureRange.GetHigh(), f.GetMaximum()) << "clamped";
    EXPECT_EQ(s.absolute->pressureRange.GetFlag(), 0) << "absolute pressures";
}

TEST(InteractiveReport, TheContextMenuHoldsTheReportsCommandsAndTheirState) {
    InteractiveReportApp();
    SInteractiveSample s;
    CBETInteractiveEditor bet(nullptr, *s.bet, s.sets);
    CBJHInteractiveEditor bjh(nullptr, *s.bjh, s.sets);
    QMenu betMenu, bjhMenu;
    const SMenuCount b = CountMenu(bet, betMenu);
    EXPECT_EQ(b.commands, 3);
    EXPECT_EQ(b.separators, 1);
    const SMenuCount p = CountMenu(bjh, bjhMenu);
    // A pore-size report has three more commands than BET and one more separator.
    EXPECT_EQ(p.commands, 6);
    EXPECT_EQ(p.separators, 2);
    ASSERT_NE(MenuCommand(betMenu, CInteractiveReport::kCmdSelectReport), nullptr);
    EXPECT_TRUE(MenuCommand(betMenu, CInteractiveReport::kCmdSelectReport)->isChecked());
    EXPECT_FALSE(MenuCommand(bjhMenu, CInteractiveReport::kCmdSelectReport)->isChecked());
    // The sample holds no imported distributions, so the editor has switched them off and the item
    // is not checked.
    EXPECT_FALSE(MenuCommand(bjhMenu, CInteractiveReport::kCmdImportedData)->isChecked());
    EXPECT_FALSE(MenuCommand(betMenu, CInteractiveReport::kCmdSelectReport)->text().isEmpty());

    // Items go where they are asked to: before the window's own.
    QMenu withOwn;
    QAction* own = withOwn.addAction(QStringLiteral("own"));
    // The return value counts the separator too: three commands and one separator make 4.
    // Inserting at 0 pushes the window's own item to the end.
    EXPECT_EQ(bet.AddContextMenuItems(withOwn, 0), 4);
    EXPECT_EQ(withOwn.actions().last(), own);
}

TEST(InteractiveReport, TheSelectCommandTogglesTheReportInTheSamplesOptions) {
    InteractiveReportApp();
    SInteractiveSample s;
    CBETInteractiveEditor bet(nullptr, *s.bet, s.sets);
    ASSERT_TRUE(s.options.IsSelected(kCodeBet));
    // The command is a toggle, so sending it twice brings the selection back to where it started,
    // while the editor counts as modified from the first one on.
    EXPECT_TRUE(bet.HandleCommand(CInteractiveReport::kCmdSelectReport, 0));
    EXPECT_FALSE(s.options.IsSelected(kCodeBet));
    EXPECT_TRUE(bet.IsModified());
    EXPECT_TRUE(bet.HandleCommand(CInteractiveReport::kCmdSelectReport, 0));
    EXPECT_TRUE(s.options.IsSelected(kCodeBet));

    // Overlays switch back and forth.
    EXPECT_TRUE(bet.HandleCommand(CInteractiveReport::kCmdOverlays, 0));
    // The flag was 0 after opening, since there is only one data set, yet the command can still
    // switch it on.
    EXPECT_EQ(s.bet->overlaysEnabled, 1);
    EXPECT_TRUE(bet.HandleCommand(CInteractiveReport::kCmdOverlays, 0));
    EXPECT_EQ(s.bet->overlaysEnabled, 0);
}

TEST(InteractiveReport, CommandsOutsideTheReportsOwnAreLeftToOthers) {
    InteractiveReportApp();
    SInteractiveSample s;
    CBETInteractiveEditor bet(nullptr, *s.bet, s.sets);
    // Handled means that the command is not passed on, which is not the same as having an effect:
    // the last three cases return true and still change nothing.
    const struct {
        int command;
        bool handled;
    } cases[] = {
        {34024, false},
        {34031, false},
        {(1 << 16) | CInteractiveReport::kCmdSelectReport, true},  // a notification, not a command
        {CInteractiveReport::kCmdImportedData, true},  // not a pore-size report: nothing happens
        {CInteractiveReport::kCmdPasteImported, true},
    };
    // One editor goes through all the cases, so a change made by any of them would also show in
    // the final check for modification. The command is printed to tell which case failed.
    for (const auto& c : cases) {
        EXPECT_EQ(bet.HandleCommand(c.command, 0), c.handled) << c.command;
        EXPECT_TRUE(s.options.IsSelected(kCodeBet)) << c.command;
        EXPECT_EQ(s.bet->importedDataEnabled, 0) << c.command;
    }
    EXPECT_FALSE(bet.IsModified());
}

TEST(InteractiveReport, ACancelledOverlayChoiceChangesNothing) {
    InteractiveReportApp();
    SInteractiveSample s;
    CBETInteractiveEditor bet(nullptr, *s.bet, s.sets);
    // The hook takes the place of the dialog: false means cancelled, true means that the list was
    // accepted.
    bet.chooseOverlays = [](OverlayList&) { return false; };
    EXPECT_TRUE(bet.HandleCommand(CInteractiveReport::kCmdOverlaySamples, 0));
    EXPECT_FALSE(bet.IsModified());
    EXPECT_EQ(s.bet->overlaysEnabled, 0);
    bet.chooseOverlays = [](OverlayList& list) {
        // The test creates no such file; it only needs the list to have an entry.
        list.SetFiles({CStr(u"/tmp/other.smp")});
        return true;
    };
    EXPECT_TRUE(bet.HandleCommand(CInteractiveReport::kCmdOverlaySamples, 0));
    EXPECT_TRUE(bet.IsModified());
    EXPECT_EQ(s.bet->overlaysEnabled, 1) << "chosen overlays are shown";
}

namespace {

// Report options that keep imported pore distributions, as a sample's do.
class CImportingOptions : public CReportOptionsBase {
public:
    // Both overloads return the same list, so reading and editing cannot end up on different ones.
    CImportedPoreDataSetList* GetImportedPoreDataSets() override { return &imported; }
    const CImportedPoreDataSetList* GetImportedPoreDataSets() const override { return &imported; }
    CImportedPoreDataSetList imported;
};

}  // namespace

// The pore-size editors find the imported distributions where the first sample keeps them: a
// report that shows them keeps showing them when the editor opens, and the editor's commands
// work on that list.
TEST(InteractiveReport, APoreSizeEditorWorksOnTheSamplesImportedDistributions) {
    InteractiveReportApp();
    CImportingOptions options;
    // Starts the list with one distribution, so that the later count of 0 proves that the edit
    // removed it.
    ASSERT_TRUE(options.imported.Add(
        CImportedPoreDataSet(CStr(u"reference"), {20, 40, 80}, {0.1, 0.2}, 20, 80)));
    auto* bjh = static_cast<CBJHBaseReportType*>(
        options.AddReportType(std::make_unique<CBJHAdReportType>(), true));
    // Switched on before the editor opens. In the sample without distributions the same flag is
    // switched off on opening; here it has to survive.
    bjh->importedDataEnabled = 1;
    auto sets = std::make_shared<GADList>();
    // The data set is tied to these options, and that is the way by which the editor finds the
    // list.
    auto owned = std::make_unique<GAD>(nullptr, &options);
    for (double x : {0.05, 0.2, 0.4, 0.6, 0.8, 0.9}) {
        CPressureData row;
        row.ValueAt(GAD::kRelative) = x;
        row.ValueAt(GAD::kAbsolute) = 760 * x;
        row.ValueAt(GAD::kQuantity) = 100 * x;
        owned->m_points.push_back(row);
    }
    owned->SetCounts(6, 0);
    sets->InsertAt(0, std::move(owned));

    CBJHInteractiveEditor editor(nullptr, *bjh, sets);
    EXPECT_EQ(bjh->importedDataEnabled, 1) << "the sample holds a distribution to show";
    // Asserted rather than expected, because the next line calls it.
    ASSERT_TRUE(editor.importedData);
    // Compares addresses: the editor has to work on the sample's own list and not on a copy, or
    // the removal below would be lost.
    EXPECT_EQ(editor.importedData(), &options.imported);
    int edited = 0;
    // Replaces the editing dialog. Returning true reports a change, and the test expects the
    // editor to be modified after it.
    editor.editImported = [&edited](CImportedPoreDataSetList& list) {
        ++edited;
        list.RemoveAt(0);
        return true;
    };
    EXPECT_TRUE(editor.HandleCommand(CInteractiveReport::kCmdEditImported, 0));
    EXPECT_EQ(edited, 1);
    EXPECT_EQ(options.imported.GetCount(), 0u);
    EXPECT_TRUE(editor.IsModified());
}
