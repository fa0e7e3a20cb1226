// The DFT interactive editor as a real window: the first fit at once and the rest one per idle
// pass (the sweep graph counting them), nothing left to run once the editor is closed, a smoothing
// taken from the sweep, and a new fitted range starting the run over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "desktop/core/base_units.h"
#include "desktop/core/formatted_value.h"
#include "desktop/editors/isotherm/dft_interactive_editor.h"
#include "desktop/editors/isotherm/dft_report_editor.h"
#include "desktop/editors/isotherm/tests/pick_line_drag.h"
#include "desktop/editors/tests/report_window_support.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/imported_pore_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/isotherm/dft_model_list.h"
#include "desktop/reporttypes/isotherm/dft_report.h"
#include "desktop/reporttypes/isotherm/isotherm_graphs.h"
#include "desktop/reporttypes/isotherm/slit_kernel.h"
#include "desktop/reporttypes/isotherm/tests/dft_test_support.h"
#include "desktop/reporttypes/surface_area/sa_values.h"

namespace {

// Options that keep imported pore distributions, as a sample's do.
class CDftEditorOptions : public CReportOptionsBase {
public:
    // Both overloads hand out the same member, so a data set that a test adds to `imported`
    // directly is the one a report finds through const or non-const options.
    CImportedPoreDataSetList* GetImportedPoreDataSets() override { return &imported; }
    const CImportedPoreDataSetList* GetImportedPoreDataSets() const override { return &imported; }
    CImportedPoreDataSetList imported;
};

// Each test gets one report owned by `options` and one isotherm in `sets`, and builds its own
// editor on them. The editor is a local or is deleted within the test, so it goes before the
// report and the data it works on. Tests that need a special range, gas or sweep set it before
// building the editor, because the editor's constructor already makes the first fit.
class DftInteractive : public ::testing::Test {
protected:
    // The application object must exist before a widget can be built, so it comes first.
    // `AddReportType` takes the ownership and returns the base type; the cast back holds because
    // the object was made as that very type in the same statement.
    DftInteractive() : sets(std::make_shared<GADList>()) {
        reportwin::App();
        dft = static_cast<CDFTPoreSizeReportType*>(
            options.AddReportType(std::make_unique<CDFTPoreSizeReportType>(), true));
        // Nitrogen at 77.35 K made by the shipped kernel from 200 m2/g in 12 A slits.
        auto set = std::make_unique<GAD>(nullptr, &options);
        dfttest::FillSlitIsotherm(*set, 200, 0);
        sets->InsertAt(0, std::move(set));
    }
    // Runs the editor's queue as the program's idle processing does; the steps taken.
    static int RunIdle(CDFTInteractiveEditor& ed, int limit = 40) {
        // The conditions are tested from left to right, so at the limit no further step is run:
        // `RunIdle(ed, 2)` runs at most two. The default of 40 is well above the fifteen sweep
        // steps, so a full run ends because nothing is pending, while a step that never left the
        // queue would end the loop instead of hanging the test.
        int steps = 0;
        while (steps < limit && ed.IsStepPending() && ed.Queue().RunNext()) ++steps;
        return steps;
    }
    // Counts the values of column 1, the y values. A missing graph, a missing curve and a missing
    // column all give 0, just as an empty curve does, so a test expecting more than 0 rules out
    // all four, and one expecting 0 cannot tell them apart.
    static size_t CurvePoints(CDFTInteractiveEditor& ed, int position, size_t curve = 0) {
        CReportGraphData* g = ed.GraphItem(position);
        if (!g || curve >= g->GetCurveCount() || !g->GetCurve(curve)->GetColumn(1)) return 0;
        return g->GetCurve(curve)->GetColumn(1)->GetValueCount();
    }

    // The names come in curve order, so an index into the result is also the index of the curve in
    // the graph.
    static std::vector<std::string> CurveNames(const CReportGraphData& g) {
        std::vector<std::string> names;
        for (size_t i = 0; i < g.GetCurveCount(); ++i)
            names.push_back(g.GetCurve(i)->GetTitle().ToUtf8());
        return names;
    }
    // The dual report joins the fixture's own report in the same options, which own it; the
    // pointer returned must not be deleted and is good until the fixture ends.
    CDFTDualModelReportType* AddDualModel() {
        return static_cast<CDFTDualModelReportType*>(
            options.AddReportType(std::make_unique<CDFTDualModelReportType>(), true));
    }

    // Declared ahead of the other data members, so the models are set up before the constructor's
    // body makes the report and are taken down after the report and the data are gone.
    dfttest::CSlitKernelModels models{testing::TempDir(), "dftinteractive"};
    // Shown at the size the editor lays its pages out for.
    static void ShowEditor(CDFTInteractiveEditor& ed) {
        // The size is set before showing, and the events are then processed so that the layout is
        // done when a test asks for visibility, pixel positions or mouse input.
        ed.resize(1000, 650);
        ed.show();
        QApplication::processEvents();
    }
    // A sweep of 0 (drawn at 1e-6), 0.001, 0.01, then 0.1 upward; 0.3 chosen.
    void UseTestSweep() {
        // From step 3 on the value is 0.1 * (k - 2): step 3 gives 0.1, step 4 gives 0.2 and step 5
        // gives 0.3. The uneven gaps at the low end let the tests tell which step counts as the
        // nearest.
        for (size_t k = 0; k < CDFTRegularization::kCount; ++k)
            dft->regularization.values[k] = k == 0   ? 0
                                            : k == 1 ? 0.001
                                            : k == 2 ? 0.01
                                                     : 0.1 * double(k - 2);
        dft->regularization.chosen = 5;
    }

    // Declared before `sets`, and so destroyed after it: the isotherm in the list was given a
    // pointer to these options.
    CDftEditorOptions options;
    // Not owned here; the options delete it.
    CDFTPoreSizeReportType* dft = nullptr;
    std::shared_ptr<GADList> sets;
};

}  // namespace

// Two counters tell the phases apart: `GetCalcCount` counts the sample's own fit and
// `GetSmoothingCalcCount` the steps of the sweep. The editor is held by a pointer so that the test
// can destroy it halfway and still look at the report.
TEST_F(DftInteractive, TheFirstFitIsAtOnceAndTheSweepFollowsOnePerIdlePass) {
    auto ed = std::make_unique<CDFTInteractiveEditor>(nullptr, *dft, sets);
    EXPECT_TRUE(dft->interactive);
    EXPECT_EQ(dft->GetCalcCount(), 1u) << "the sample's fit is there when the window opens";
    EXPECT_EQ(dft->GetSmoothingCalcCount(), 0u);
    EXPECT_TRUE(ed->IsStepPending());
    EXPECT_GT(CurvePoints(*ed, CDFTInteractiveEditor::kDistribution), 0u);
    // On the isotherm graph curve 0 holds the measured points and curve 1 the fit, so it is curve
    // 1 that proves a fit was made.
    EXPECT_GT(CurvePoints(*ed, CDFTInteractiveEditor::kIsotherm, 1), 0u) << "the fit is drawn";

    // Fifteen sweep steps, each one idle pass, then the step leaves the queue.
    EXPECT_EQ(RunIdle(*ed, 1), 1);
    EXPECT_EQ(dft->GetSmoothingCalcCount(), 1u);
    // One step is done, so this call runs the remaining fourteen and stops because no step is
    // pending, well below its limit.
    RunIdle(*ed);
    EXPECT_FALSE(ed->IsStepPending());
    EXPECT_EQ(dft->GetSmoothingCalcCount(), CDFTReportType::kSmoothingSteps);
    EXPECT_TRUE(dft->IsCalculationComplete(*sets));
    const CStr subtitle = ed->SmoothingGraph()->GetSubtitleItem()->GetText();
    EXPECT_TRUE(subtitle.ToQString().contains(QStringLiteral("15"))) << subtitle.ToUtf8();
    ASSERT_GE(ed->SmoothingGraph()->GetCurveCount(), 1u);
    // Asks for more than ten points and not for fifteen, since the curve has fewer points than
    // there are steps when a smoothing of 0 is among them: that step gets no point.
    EXPECT_GT(ed->SmoothingGraph()->GetCurve(0)->GetColumn(1)->GetValueCount(), 10u);

    // The editor's destructor clears the report's flag, so the report must outlive the editor.
    ed.reset();
    EXPECT_FALSE(dft->interactive) << "the report computes whole runs again";
}

// This test runs the program's queues, not the editor's own as `RunIdle` does, because after the
// reset there is no editor left to ask. A step still queued there would work on a deleted object.
TEST_F(DftInteractive, ClosingTheEditorLeavesNoStepToRun) {
    auto ed = std::make_unique<CDFTInteractiveEditor>(nullptr, *dft, sets);
    ASSERT_TRUE(ed->IsStepPending());
    ed.reset();
    // The program's idle processing finds nothing of the closed editor.
    for (int i = 0; i < 5; ++i) RunIntrFuncQueues();
    // The constructor's fit counts 1 and the sweep 0. Any step run after the closing would raise
    // the sum to 2 or more.
    EXPECT_EQ(dft->GetCalcCount() + dft->GetSmoothingCalcCount(), 1u);
}

TEST_F(DftInteractive, ASmoothingValueTakesTheNearestSweepStepAsTheResult) {
    UseTestSweep();
    CDFTInteractiveEditor ed(nullptr, *dft, sets);
    RunIdle(ed);
    ASSERT_TRUE(dft->IsCalculationComplete(*sets));
    // Nearness is the plain difference: 0.0003 is 0.000299 away from 1e-6 and 0.0007 away from
    // 0.001. By ratio it would be the other way round, since 0.001 is about 3 times the value and
    // 1e-6 is 300 times smaller, so this value also guards against a comparison of logarithms.
    ed.OnSmoothingPicked(0, 0.0003);  // nearer 1e-6 (step 0) than 0.001
    EXPECT_EQ(dft->regularization.chosen, 0);
    // Compares pointers: the result is the very object the sweep computed, taken over without a
    // new fit.
    EXPECT_EQ(dft->calcs.front(), dft->smoothingCalcs[0]);
    EXPECT_DOUBLE_EQ(ed.SmoothingWindow()->PickValue(0), 1e-6) << "the line sits on step 0";
    ed.OnSmoothingPicked(1, 0.008);
    EXPECT_EQ(dft->regularization.chosen, 0) << "only the first pick line chooses";
    ed.OnSmoothingPicked(0, 0.008);
    EXPECT_EQ(dft->regularization.chosen, 2);
    EXPECT_EQ(dft->calcs.front(), dft->smoothingCalcs[2]);
    EXPECT_TRUE(ed.IsModified());
}

// The smoothing line dragged with the mouse to 0.0003 on the sweep graph lands on step 0 (drawn
// at 1e-6, nearer than 0.001), whose fit becomes the result the distribution graph draws.
TEST_F(DftInteractive, TheSmoothingLineDraggedOnTheSweepGraphSnapsToTheNearestStep) {
    UseTestSweep();
    CDFTInteractiveEditor ed(nullptr, *dft, sets);
    ShowEditor(ed);
    CReportGraphPointWin* sweep = ed.SmoothingWindow();
    ASSERT_NE(sweep, nullptr);
    ASSERT_TRUE(sweep->isVisible());
    EXPECT_EQ(sweep->PickCount(), 1) << "the pick line is there while the sweep runs";
    // The count is read and not assumed to be 0, so the check holds whether or not showing the
    // window has already let a step run.
    const size_t stepsBefore = dft->GetSmoothingCalcCount();
    RunIdle(ed, 2);
    EXPECT_EQ(dft->GetSmoothingCalcCount(), stepsBefore + 2) << "the graph grows step by step";
    EXPECT_EQ(sweep->GetItem(), ed.SmoothingGraph());
    // With two steps done there is one point. The difference of 1 holds only once step 0, the
    // smoothing of 0, is among the steps done, which is why the check follows the two idle passes.
    EXPECT_EQ(ed.SmoothingGraph()->GetCurve(0)->GetColumn(0)->GetValueCount(),
              dft->GetSmoothingCalcCount() - 1)
        << "one point per step, none for the smoothing of 0";
    RunIdle(ed);
    ASSERT_TRUE(dft->IsCalculationComplete(*sets));
    QApplication::processEvents();
    // Step 5 was chosen by `UseTestSweep`, 0.1 * (5 - 2) = 0.3, and finishing the sweep must not
    // move the line away from it.
    EXPECT_DOUBLE_EQ(sweep->PickValue(0), 0.3);
    // The numbers are kept as a copy, because the drag is expected to change what the graph holds
    // and the two states are compared at the end.
    const std::vector<double> before =
        ed.GraphItem(CDFTInteractiveEditor::kDistribution)->GetCurve(0)->GetColumn(1)->GetNumbers();

    // The helper gives the pixel where the line was dropped; a null point means that no drag took
    // place, and the checks below would then say nothing.
    const QPoint to = pickdrag::DragPickLineTo(sweep, 0.0003);
    ASSERT_FALSE(to.isNull());
    QApplication::processEvents();

    EXPECT_EQ(dft->regularization.chosen, 0);
    EXPECT_DOUBLE_EQ(sweep->PickValue(0), 1e-6) << "the line sits on step 0, not where dropped";
    auto* choice =
        qobject_cast<QComboBox*>(ed.OptionsForm()->Control(CDFTReportEditor::kSmoothingChoice));
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->currentIndex(), 0) << "the form shows the smoothing picked on the graph";
    const std::vector<SPickLine> lines = sweep->PickLines();
    ASSERT_EQ(lines.size(), 1u);
    // The axis rises to the right, so a line at 1e-6 lies left of the pixel for 0.0003. This
    // proves that the drawn line itself moved to the step, not just the value that `PickValue`
    // reports.
    EXPECT_LT(lines[0].line.x1(), to.x());
    EXPECT_EQ(dft->calcs.front(), dft->smoothingCalcs[0]);
    const std::vector<double> after =
        ed.GraphItem(CDFTInteractiveEditor::kDistribution)->GetCurve(0)->GetColumn(1)->GetNumbers();
    EXPECT_FALSE(after.empty());
    EXPECT_NE(after, before) << "the distribution of the new smoothing is drawn";
    EXPECT_TRUE(ed.IsModified());
}

// The options form sits in the editor's upper right and drives the run: a smoothing chosen there
// moves the pick line, the analyst's own value recomputes only its step, and a change of the model
// (the smoothing-scale switch is one) throws every result away and starts again.
TEST_F(DftInteractive, TheOptionsFormInTheEditorDrivesTheRun) {
    CDFTInteractiveEditor ed(nullptr, *dft, sets);
    ShowEditor(ed);
    CDFTReportEditor* form = ed.OptionsForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isWindow());
    // The form's corner is mapped into the editor's coordinates, as `Split` is a point of the
    // editor: right of it in x and above it in y is the upper right pane.
    EXPECT_GE(form->mapTo(&ed, QPoint(0, 0)).x(), ed.Split().x()) << "right of the graphs";
    EXPECT_LT(form->mapTo(&ed, QPoint(0, 0)).y(), ed.Split().y()) << "above the sweep graph";
    RunIdle(ed);
    ASSERT_TRUE(dft->IsCalculationComplete(*sets));

    auto* choice = qobject_cast<QComboBox*>(form->Control(CDFTReportEditor::kSmoothingChoice));
    ASSERT_NE(choice, nullptr);
    constexpr int kUser = CDFTRegularization::kUserIndex;
    // Holding the shared pointers keeps these results alive, so their addresses cannot be used
    // again by newly computed ones. The later comparison of pointers therefore really shows that
    // the steps before `kUser` were not recomputed.
    std::vector<std::shared_ptr<qvx::CDFTCalc>> fixedSteps(dft->smoothingCalcs.begin(),
                                                           dft->smoothingCalcs.begin() + kUser);
    choice->setCurrentIndex(kUser);
    // Setting the index in code does not send `activated`, which Qt keeps for a choice made by the
    // user, so the test sends it itself.
    emit choice->activated(kUser);
    EXPECT_EQ(dft->regularization.chosen, kUser);
    EXPECT_DOUBLE_EQ(ed.SmoothingWindow()->PickValue(0), dft->regularization.GetValue(kUser));
    EXPECT_EQ(dft->calcs.front(), dft->smoothingCalcs[kUser]) << "the sweep's step is the result";
    // The choice falls on a step the finished sweep already holds, so nothing has to be queued.
    EXPECT_FALSE(ed.IsStepPending());

    auto* own = qobject_cast<QLineEdit*>(form->Control(CDFTReportEditor::kUserSmoothing));
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(own->isEnabled());
    // With the old text selected, the typed characters replace it; otherwise 0.05 would be added
    // to the number already there.
    own->selectAll();
    QTest::keyClicks(own, QStringLiteral("0.05"));
    QTest::keyClick(own, Qt::Key_Return);
    // Its step is computed again at once; the fixed values' steps are kept as they were.
    ASSERT_EQ(dft->GetSmoothingCalcCount(), CDFTReportType::kSmoothingSteps);
    // Pointers are compared, not values: a sweep run again from the start would give equal numbers
    // in new objects and fail here.
    EXPECT_TRUE(std::equal(fixedSteps.begin(), fixedSteps.end(), dft->smoothingCalcs.begin()));
    EXPECT_DOUBLE_EQ(dft->smoothingCalcs[kUser]->m_lambda, 0.05);
    EXPECT_DOUBLE_EQ(ed.SmoothingWindow()->PickValue(0), 0.05);

    RunIdle(ed);
    auto* scale = qobject_cast<QCheckBox*>(form->Control(CDFTReportEditor::kSmoothingFlag));
    ASSERT_NE(scale, nullptr);
    ASSERT_TRUE(scale->isVisible());
    scale->click();
    // One fit and no sweep step is the state of an editor just opened, which shows that the change
    // of model dropped the fifteen finished steps.
    EXPECT_EQ(dft->GetCalcCount(), 1u) << "the first calculation again, at once";
    EXPECT_EQ(dft->GetSmoothingCalcCount(), 0u);
    EXPECT_TRUE(ed.IsStepPending());
    EXPECT_TRUE(ed.IsModified());

    // Pressures changed through the form (its pressures dialog) show on the isotherm's picker.
    dft->pressureRange.Set(0.001, 0.2, 1);
    // The range above was written straight into the report, which tells nobody. This call is what
    // makes the editor read it and start over, and the picker's limits can be checked only after
    // it.
    form->ModelSpecChanged();
    auto* picker =
        dynamic_cast<CReportGraphRangeWin*>(ed.GraphWindow(CDFTInteractiveEditor::kIsotherm));
    ASSERT_NE(picker, nullptr);
    EXPECT_DOUBLE_EQ(picker->Low(), 0.001);
    EXPECT_DOUBLE_EQ(picker->High(), 0.2);
}

// Ctrl + click on a measured point of the isotherm leaves it out of the sample's fit: the point
// stays on the graph, unmarked, and the run starts over without it.
TEST_F(DftInteractive, ACtrlClickedPointIsLeftOutOfTheFit) {
    // The range is widened before the editor is built so that it takes in every point of the
    // branch. The number of points fitted then equals the number drawn, which a check below
    // requires, and one index serves both.
    dft->pressureRange.Set(1e-7, 1, 1);
    CDFTInteractiveEditor ed(nullptr, *dft, sets);
    ShowEditor(ed);
    // Two sweep steps are made first, so that a count of 0 after the click can only come from a
    // restart.
    RunIdle(ed, 2);
    const size_t fitted = dft->calcs.front()->m_firstPointCount;
    ASSERT_GT(fitted, 10u);
    auto* window =
        dynamic_cast<CReportGraphRangeWin*>(ed.GraphWindow(CDFTInteractiveEditor::kIsotherm));
    ASSERT_NE(window, nullptr);
    // The curve is read again through this pointer after the click, so the test relies on the
    // editor refilling the curve and not replacing it.
    CRSGraphCurveData* measured = ed.GraphItem(CDFTInteractiveEditor::kIsotherm)->GetCurve(0);
    const std::vector<double> xs = measured->GetColumn(0)->GetNumbers();
    const std::vector<double> ys = measured->GetColumn(1)->GetNumbers();
    ASSERT_EQ(xs.size(), fitted) << "every point of the branch is drawn";
    CRSGraphAxisView *x = nullptr, *y = nullptr;
    ASSERT_TRUE(window->GetXYAxisViews(x, y));
    std::vector<QPoint> pixels;
    for (size_t i = 0; i < xs.size(); ++i) {
        bool inX = false, inY = false;
        // One pixel is added for each measured point in the same order, so the index found below
        // also fits the selection flags and the column that marks the points in use.
        pixels.emplace_back(x->ValueToPixelChecked(xs[i], inX), y->ValueToPixelChecked(ys[i], inY));
    }
    // The point farthest from its neighbours on the screen, so that the click is unambiguous.
    size_t k = 1;
    int room = 0;
    // The two end points are left out because they have just one neighbour. Writing the condition
    // as `i + 1 < size` also keeps it false for an empty list, where `size - 1` would wrap round.
    for (size_t i = 1; i + 1 < pixels.size(); ++i) {
        // The room of a point is its distance to the nearer neighbour, counted as horizontal plus
        // vertical pixels. Neighbours at offsets (3, 4) and (10, 2) are 7 and 12 away, so the room
        // is 7; the point with the largest room is clicked.
        const int near = std::min((pixels[i] - pixels[i - 1]).manhattanLength(),
                                  (pixels[i] - pixels[i + 1]).manhattanLength());
        if (near > room) {
            room = near;
            k = i;
        }
    }
    ASSERT_GE(room, 10);
    const QPoint at = pixels[k];
    QTest::mouseClick(window, Qt::LeftButton, Qt::ControlModifier, at);
    QApplication::processEvents();

    std::vector<uint16_t> flags;
    sets->GetAt(0)->GetPointSelection(true, dft->GetReportTypeCode(), flags);
    ASSERT_EQ(flags.size(), xs.size());
    EXPECT_EQ(flags[k], 1) << "the clicked point is left out";
    // Exactly one flag is set, so the click did not take a neighbour out as well.
    EXPECT_EQ(std::count(flags.begin(), flags.end(), 1), 1);
    EXPECT_EQ(dft->GetSmoothingCalcCount(), 0u) << "the run starts over";
    EXPECT_EQ(dft->calcs.front()->m_firstPointCount, fitted - 1);
    EXPECT_EQ(measured->GetColumn(0)->GetValueCount(), xs.size()) << "the point stays drawn";
    ASSERT_NE(measured->GetColumn(4), nullptr);
    // This column has the opposite sense to the selection flags: here 0 marks a point not used,
    // whereas in the flags 1 marks a point left out.
    EXPECT_EQ(measured->GetColumn(4)->GetNumbers()[k], 0) << "drawn as not used";
    EXPECT_TRUE(ed.IsModified());
}

// A fit that cannot be made (no model of the sample's gas) says so where the distribution would
// be; the measured points stay on the isotherm graph for a new range to be picked.
TEST_F(DftInteractive, AFitThatCannotBeMadeIsNamedInPlaceOfTheDistribution) {
    // The gas is changed before the editor is built, so already the first fit fails. A failed fit
    // still counts as a calculation and is kept with its error code, hence the count of 1 below.
    sets->GetAt(0)->m_adsorptiveName = CStr(u"Ar");
    CDFTInteractiveEditor ed(nullptr, *dft, sets);
    ASSERT_EQ(dft->GetCalcCount(), 1u);
    ASSERT_NE(dft->calcs.front()->m_error, qvx::CDFTCalc::eNoError);
    EXPECT_TRUE(ed.IsMessageShown(CDFTInteractiveEditor::kDistribution));
    EXPECT_EQ(CurvePoints(ed, CDFTInteractiveEditor::kIsotherm, 1), 0u) << "no fitted line";
    EXPECT_GT(CurvePoints(ed, CDFTInteractiveEditor::kIsotherm, 0), 0u);

    // Back on the model's gas, the fit is made and the distribution drawn again.
    sets->GetAt(0)->m_adsorptiveName = CStr(u"N2");
    // Writing the gas into the sample notifies nobody, so the editor has to be told before it fits
    // again.
    ed.ModelSpecChanged();
    ASSERT_EQ(dft->calcs.front()->m_error, qvx::CDFTCalc::eNoError);
    EXPECT_FALSE(ed.IsMessageShown(CDFTInteractiveEditor::kDistribution));
    EXPECT_GT(CurvePoints(ed, CDFTInteractiveEditor::kDistribution), 0u);
}

// The isotherm's axis titles name the units in use when the display is refreshed.
TEST_F(DftInteractive, TheIsothermAxisTitlesFollowTheQuantityUnit) {
    CDFTInteractiveEditor ed(nullptr, *dft, sets);
    CRSGraphAxisData* y =
        isograph::FindGraphAxis(*ed.GraphItem(CDFTInteractiveEditor::kIsotherm), 2);
    ASSERT_NE(y, nullptr);
    const CStr before = y->m_title;
    // The unit is set without notifying the observers, so it is `UpdateDisplay` alone that has to
    // bring the new unit into the title. Codes 26 and 27 are mmol/g and cm3/g STP.
    CBaseUnits::Instance().SetUnit(GasAmountAdsorbed_T::Instance(), 26);
    ed.UpdateDisplay();
    const QString after = y->m_title.ToQString();
    const QString unit = DVolumeAds::Formatter().GetUnitsText().ToQString();
    // The unit belongs to the whole process, so it is set back as soon as both texts are copied,
    // before the checks.
    CBaseUnits::Instance().SetUnit(GasAmountAdsorbed_T::Instance(), 27);
    EXPECT_NE(after, before.ToQString());
    EXPECT_TRUE(after.contains(unit)) << after.toStdString() << " names " << unit.toStdString();
}

// After the analyst changes the quantity unit (as the units dialog does: the unit set, then every
// observer told), the sweep's deviation curve is drawn in the new unit and its axis, its curve and
// the curve's column name that unit. mmol/g is cm3/g STP divided by 22.4141 cm3 STP per mmol.
TEST_F(DftInteractive, TheSweepsDeviationAxisNamesTheUnitOfItsCurveAfterAUnitChange) {
    CBaseUnits& units = CBaseUnits::Instance();
    // Takes the selected unit when it is built and puts it back on any way out, including the
    // return of a failed ASSERT. It is declared before the editor and so destroyed after it: its
    // notification goes out when the editor no longer exists.
    struct SRestore {
        int16_t code = CBaseUnits::Instance().GetSelectedUnit(GasAmountAdsorbed_T::Instance());
        ~SRestore() {
            CBaseUnits::Instance().SetUnit(GasAmountAdsorbed_T::Instance(), code);
            CBaseUnits::NotifyUnitsChanged();
        }
    } restore;
    units.SetUnit(GasAmountAdsorbed_T::Instance(), 27);  // cm3/g STP
    CBaseUnits::NotifyUnitsChanged();
    CDFTInteractiveEditor ed(nullptr, *dft, sets);
    ShowEditor(ed);
    RunIdle(ed);
    ASSERT_TRUE(dft->IsCalculationComplete(*sets));
    CReportGraphData* sweep = ed.SmoothingGraph();
    ASSERT_NE(sweep, nullptr);
    ASSERT_GE(sweep->GetCurveCount(), 1u);
    const std::vector<double> inCm3 = sweep->GetCurve(0)->GetColumn(1)->GetNumbers();
    ASSERT_FALSE(inCm3.empty());

    // A deviation of 2.24141 cm3/g STP must be drawn as 0.1 mmol/g. The second case returns to the
    // first unit with a factor of 1, which would reveal values converted again and again instead
    // of from the stored result.
    struct SCase {
        int16_t code;
        const char* unit;
        double perCm3Stp;
    } cases[] = {{26, "mmol/g", 1 / 22.4141}, {27, "cm³/g STP", 1.0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.unit);
        units.SetUnit(GasAmountAdsorbed_T::Instance(), c.code);
        CBaseUnits::NotifyUnitsChanged();
        RunIdle(ed);
        QApplication::processEvents();
        // The graph is fetched anew after the change of unit, so the check does not depend on the
        // old object having been kept.
        sweep = ed.SmoothingGraph();
        ASSERT_NE(sweep, nullptr);
        const CRSGraphAxisData* axis = sweep->FindAxis(2);
        ASSERT_NE(axis, nullptr);
        const std::string title = axis->m_title.ToUtf8();
        EXPECT_NE(title.find(c.unit), std::string::npos) << title;
        EXPECT_EQ(sweep->GetCurve(0)->GetTitle().ToUtf8(), title);
        EXPECT_EQ(sweep->GetCurve(0)->GetColumn(1)->GetTitle().ToUtf8(), title);
        const std::vector<double> drawn = sweep->GetCurve(0)->GetColumn(1)->GetNumbers();
        ASSERT_EQ(drawn.size(), inCm3.size());
        // The sizes were found equal, so one index serves both lists. The relative part of the
        // tolerance allows for the rounded factor; the absolute part keeps the comparison
        // meaningful for deviations near 0.
        for (size_t i = 0; i < drawn.size(); ++i)
            EXPECT_NEAR(drawn[i], inCm3[i] * c.perCm3Stp, 1e-9 + 1e-6 * inCm3[i]) << i;
    }
}

TEST_F(DftInteractive, ANewFittedRangeStartsTheRunOver) {
    CDFTInteractiveEditor ed(nullptr, *dft, sets);
    RunIdle(ed, 3);
    ASSERT_GT(dft->GetSmoothingCalcCount(), 0u);
    // The `true` marks the end of the drag, and the empty list leaves no point out. A pick is
    // applied at once, so the new first fit is there when the call returns, while the sweep waits
    // for idle passes.
    ed.OnRangePicked(CDFTInteractiveEditor::kIsotherm, true, 1e-5, 0.2, {});
    EXPECT_DOUBLE_EQ(dft->pressureRange.GetLow(), 1e-5);
    EXPECT_DOUBLE_EQ(dft->pressureRange.GetHigh(), 0.2);
    EXPECT_EQ(dft->GetCalcCount(), 1u);
    EXPECT_EQ(dft->GetSmoothingCalcCount(), 0u) << "the sweep of the old range is gone";
    EXPECT_TRUE(ed.IsStepPending());
    EXPECT_TRUE(ed.IsModified());
}

TEST_F(DftInteractive, TheReportOpensItAsAWindowOfItsOwn) {
    // The registration is shared by the process. It is cleared here so that an earlier test cannot
    // have left a factory behind, and cleared again at the end for the tests that follow.
    sa::SetInteractiveEditorFactory(CDFTPoreSizeReportType::kCode, nullptr);
    EXPECT_FALSE(dft->OpenInteractiveEditor(nullptr, nullptr, sets, 0)) << "none registered";
    RegisterDFTInteractiveEditors();
    ASSERT_TRUE(dft->OpenInteractiveEditor(nullptr, nullptr, sets, 0));
    CDFTInteractiveEditor* ed = nullptr;
    // Opening reports just success or failure, so the window is looked for among the visible
    // top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = dynamic_cast<CDFTInteractiveEditor*>(w); e && e->isVisible()) ed = e;
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->windowTitle(), dft->GetTitle().ToQString());
    EXPECT_GE(ed->width(), 900);
    QWidget* smoothing = ed->SmoothingWindow();
    ASSERT_NE(smoothing, nullptr);
    EXPECT_TRUE(smoothing->isVisible());
    EXPECT_GT(smoothing->width(), 100);
    const QImage shot = ed->grab().toImage();
    // Holds for a device pixel ratio of 1, since a grabbed image is measured in device pixels and
    // the widget in logical ones.
    EXPECT_EQ(shot.size(), ed->size());
    ed->close();
    QCoreApplication::processEvents();
    // Qt holds back deferred deletions while events are processed by hand outside an event loop,
    // so they are delivered explicitly. The destructor that clears `interactive` runs here, and
    // `ed` must not be used afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dft->interactive) << "closed and deleted";
    sa::SetInteractiveEditorFactory(CDFTPoreSizeReportType::kCode, nullptr);
}

TEST_F(DftInteractive, ImportedDistributionsAreDrawnBesideTheResultOnceTheSweepIsComplete) {
    // 0.1 cm3/g in pores of 10-20 A and 0.2 in 20-40 A: 0.3 cm3/g in all (by hand).
    ASSERT_TRUE(options.imported.Add(
        CImportedPoreDataSet(CStr(u"Reference silica"), {10, 20, 40}, {0.1, 0.2}, 0, 0)));
    CDFTInteractiveEditor ed(nullptr, *dft, sets);
    CReportGraphData* result = ed.GraphItem(CDFTInteractiveEditor::kDistribution);
    ASSERT_NE(result, nullptr);
    const std::vector<std::string> names = CurveNames(*result);
    // The imported pair has its places in the graph from the start, though still without points,
    // so the curve indices stay the same when the sweep ends and the values are filled in.
    ASSERT_EQ(names.size(), 4u) << "the sample's two curves, then the imported pair";
    EXPECT_EQ(names[2], "Reference silica : " + CStr::CStrFromResource(7568).ToUtf8());
    EXPECT_EQ(names[3], "Reference silica : " + CStr::CStrFromResource(7577).ToUtf8());
    EXPECT_EQ(result->GetCurve(3)->GetAxis(1), 3) << "the per-width curve on the second y axis";
    EXPECT_FALSE(result->GetCurve(0)->GetColumn(1)->GetNumbers().empty())
        << "the sample's first fit is drawn at once";
    EXPECT_TRUE(result->GetCurve(2)->GetColumn(1)->GetNumbers().empty())
        << "nothing imported is drawn while the sweep runs";

    RunIdle(ed);
    ASSERT_TRUE(dft->IsCalculationComplete(*sets));
    const std::vector<double> cumulative = result->GetCurve(2)->GetColumn(1)->GetNumbers();
    ASSERT_FALSE(cumulative.empty());
    // A cumulative curve peaks at its total, here 0.1 + 0.2. That sum is not exactly 0.3 in binary
    // floating point, hence the small tolerance.
    EXPECT_NEAR(*std::max_element(cumulative.begin(), cumulative.end()), 0.3, 1e-12);
    EXPECT_FALSE(result->GetCurve(3)->GetColumn(1)->GetNumbers().empty());
}

TEST_F(DftInteractive, ImportedDataSwitchedOffInTheEditorDrawsOnlyTheSampleResult) {
    ASSERT_TRUE(options.imported.Add(
        CImportedPoreDataSet(CStr(u"Reference silica"), {10, 20, 40}, {0.1, 0.2}, 0, 0)));
    CDFTInteractiveEditor ed(nullptr, *dft, sets);
    RunIdle(ed);
    CReportGraphData* result = ed.GraphItem(CDFTInteractiveEditor::kDistribution);
    ASSERT_EQ(result->GetCurveCount(), 4u);
    // The imported curve must have points first; otherwise finding it empty after the command
    // would prove nothing.
    ASSERT_FALSE(result->GetCurve(2)->GetColumn(1)->GetNumbers().empty());
    // The context menu's imported-data command.
    ed.HandleCommand(CInteractiveReport::kCmdImportedData, 0);
    EXPECT_EQ(dft->importedDataEnabled, 0);
    ed.UpdateDisplay();
    // Switching off empties the imported curves but leaves them in the graph, so indices 2 and 3
    // are still valid.
    EXPECT_TRUE(result->GetCurve(2)->GetColumn(1)->GetNumbers().empty());
    EXPECT_TRUE(result->GetCurve(3)->GetColumn(1)->GetNumbers().empty());
    EXPECT_FALSE(result->GetCurve(0)->GetColumn(1)->GetNumbers().empty());
}

TEST_F(DftInteractive, TheDualModelDrawsTheReferenceSampleAndMarksThePointsItsRangeUses) {
    CDFTDualModelReportType* dual = AddDualModel();
    dual->dualPressureRange.Set(0.02, 0.3, 1);
    CDFTInteractiveEditor ed(nullptr, *dual, sets);
    CReportGraphData* iso = ed.GraphItem(CDFTInteractiveEditor::kIsotherm);
    ASSERT_NE(iso, nullptr);
    // The order is the sample's points, the sample's fit, the reference's points and the
    // reference's fit, which is why the loop below takes curves 1 and 3 as fits.
    ASSERT_EQ(iso->GetCurveCount(), 4u) << "each sample's measured points and fit";
    EXPECT_EQ(iso->GetCurve(0)->m_graphType, 2) << "markers";
    for (size_t fit : {1u, 3u}) {
        EXPECT_EQ(iso->GetCurve(fit)->m_graphType, 1) << fit;
        EXPECT_EQ(iso->GetCurve(fit)->m_color, 0) << fit;
        EXPECT_EQ(iso->GetCurve(fit)->m_styleNumber42, 3) << "line width of curve " << fit;
    }
    EXPECT_EQ(iso->GetCurve(2)->m_color, CReportType::GetCurveColor(1));

    // The reference points as the run's reset found them: the second is flagged as left out,
    // the fourth lies outside the reference range.
    dual->referencePoints = {{0.01, 1}, {0.05, 2}, {0.1, 3}, {0.5, 4}, {0.25, 5}};
    dual->referencePointFlags = {0, 1, 0, 0, 0};
    // The display has to draw from the fields just set. A reset of the run would read the
    // reference points anew and overwrite them.
    ed.UpdateDisplay();
    CRSGraphCurveData* reference = iso->GetCurve(2);
    EXPECT_EQ(reference->GetColumn(0)->GetValueCount(), 5u);
    ASSERT_NE(reference->GetColumn(4), nullptr) << "the use column is bound";
    // Against the range 0.02 to 0.3: 0.01 is too low, 0.05 is flagged, 0.1 is used, 0.5 is too
    // high and 0.25 is used. All five stay drawn, and they need not be in ascending order.
    EXPECT_EQ(reference->GetColumn(4)->GetNumbers(), (std::vector<double>{0, 0, 1, 0, 1}));
    const std::string referenceName =
        dual->GetReferenceTitle().ToUtf8() + " : " + CStr::CStrFromResource(5506).ToUtf8();
    EXPECT_EQ(reference->GetTitle().ToUtf8(), referenceName);
    EXPECT_EQ(iso->GetCurve(3)->GetTitle().ToUtf8(),
              referenceName + " - " + CStr::CStrFromResource(7407).ToUtf8());
}

TEST_F(DftInteractive, WithTheReferenceFilterADraggedRangeChangesOnlyTheReferenceRange) {
    CDFTDualModelReportType* dual = AddDualModel();
    // The two ranges have no limit in common, so a range written to or shown from the wrong one is
    // noticed.
    dual->pressureRange.Set(1e-6, 0.5, 1);
    dual->dualPressureRange.Set(0.02, 0.3, 1);
    CDFTInteractiveEditor ed(nullptr, *dual, sets);
    QRadioButton* referenceButton = ed.RangeFilterButton(CDFTInteractiveEditor::kReferenceRange);
    ASSERT_NE(referenceButton, nullptr);
    EXPECT_EQ(referenceButton->objectName(), QStringLiteral("rangeFilter131"));
    EXPECT_EQ(ed.GetRangeFilter(), CDFTInteractiveEditor::kSampleRange);
    referenceButton->click();
    EXPECT_EQ(ed.GetRangeFilter(), CDFTInteractiveEditor::kReferenceRange);
    auto* window = dynamic_cast<CReportGraphRangeWin*>(ed.GetPageWindow(0));
    ASSERT_NE(window, nullptr);
    EXPECT_DOUBLE_EQ(window->Low(), 0.02) << "the picker shows the reference range";
    EXPECT_DOUBLE_EQ(window->High(), 0.3);

    // Some sweep steps must exist before the pick, or a count of 0 after it would not show a
    // restart.
    RunIdle(ed, 3);
    ASSERT_GT(dual->GetSmoothingCalcCount(), 0u);
    ed.OnRangePicked(CDFTInteractiveEditor::kIsotherm, true, 0.001, 0.4, {});
    EXPECT_DOUBLE_EQ(dual->dualPressureRange.GetLow(), 0.001);
    EXPECT_DOUBLE_EQ(dual->dualPressureRange.GetHigh(), 0.4);
    EXPECT_DOUBLE_EQ(dual->pressureRange.GetLow(), 1e-6) << "the sample's range is untouched";
    EXPECT_DOUBLE_EQ(dual->pressureRange.GetHigh(), 0.5);
    EXPECT_EQ(dual->GetSmoothingCalcCount(), 0u) << "the run starts over";
    EXPECT_TRUE(ed.IsStepPending());
    // While dragging nothing changes; the sample's left-out points stay as they were.
    ed.OnRangePicked(CDFTInteractiveEditor::kIsotherm, false, 0.1, 0.2, {1, 1, 1});
    EXPECT_DOUBLE_EQ(dual->dualPressureRange.GetLow(), 0.001);
    ed.OnRangePicked(CDFTInteractiveEditor::kIsotherm, true, 0.1, 0.2, {1, 1, 1});
    EXPECT_DOUBLE_EQ(dual->dualPressureRange.GetLow(), 0.1);
    std::vector<uint16_t> flags;
    sets->GetAt(0)->GetPointSelection(true, dual->GetReportTypeCode(), flags);
    // The last pick carried three flags and was final, yet none reached the sample: under the
    // reference filter the point flags of a pick are ignored.
    EXPECT_EQ(std::count(flags.begin(), flags.end(), 1), 0) << "the flags are the sample's";

    // Back on the sample's filter, the picker shows the sample's range again.
    ed.RangeFilterButton(CDFTInteractiveEditor::kSampleRange)->click();
    EXPECT_DOUBLE_EQ(window->Low(), 1e-6);
    EXPECT_DOUBLE_EQ(window->High(), 0.5);
}

// The single-sample report serves as the counterpart to the dual one: no filter button at all, and
// two isotherm curves instead of four.
TEST_F(DftInteractive, OnlyTheDualModelOffersTheRangeFilter) {
    CDFTInteractiveEditor ed(nullptr, *dft, sets);
    EXPECT_EQ(ed.RangeFilterButton(CDFTInteractiveEditor::kReferenceRange), nullptr);
    EXPECT_EQ(ed.GraphItem(CDFTInteractiveEditor::kIsotherm)->GetCurveCount(), 2u);
}
