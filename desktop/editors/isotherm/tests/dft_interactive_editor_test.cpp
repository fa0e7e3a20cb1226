// The DFT interactive editor as a real window: the first fit at once and the rest one per idle
// pass (the sweep graph counting them), nothing left to run once the editor is closed, a smoothing
// taken from the sweep, and a new fitted range starting the run over.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>

#include "desktop/editors/isotherm/dft_interactive_editor.h"
#include "desktop/editors/tests/report_window_support.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/isotherm/dft_model_list.h"
#include "desktop/reporttypes/isotherm/dft_report.h"
#include "desktop/reporttypes/isotherm/slit_kernel.h"
#include "desktop/reporttypes/isotherm/tests/dft_test_support.h"
#include "desktop/reporttypes/surface_area/sa_values.h"

namespace {

class DftInteractive : public ::testing::Test {
protected:
    DftInteractive() : sets(std::make_shared<GADList>()) {
        dft = static_cast<CDFTPoreSizeReportType*>(
            options.AddReportType(std::make_unique<CDFTPoreSizeReportType>(), true));
        // Made by the kernel from 200 m2/g in 12 A slits.
        auto set = std::make_unique<GAD>(nullptr, &options);
        dfttest::FillSlitIsotherm(*set, 200, 0);
        sets->InsertAt(0, std::move(set));
    }
    // Runs the editor's queue as the program's idle processing does; the steps taken.
    static int RunIdle(CDFTInteractiveEditor& ed, int limit = 40) {
        int steps = 0;
        while (steps < limit && ed.IsStepPending() && ed.Queue().RunNext()) ++steps;
        return steps;
    }
    static size_t CurvePoints(CDFTInteractiveEditor& ed, int position, size_t curve = 0) {
        CReportGraphData* g = ed.GraphItem(position);
        if (!g || curve >= g->GetCurveCount() || !g->GetCurve(curve)->GetColumn(1)) return 0;
        return g->GetCurve(curve)->GetColumn(1)->GetValueCount();
    }

    // The application comes first: the models' texts and the editor need it.
    QApplication& app = reportwin::App();
    dfttest::CSlitKernelModels models{testing::TempDir(), "dftinteractive"};
    CReportOptionsBase options;
    CDFTPoreSizeReportType* dft = nullptr;
    std::shared_ptr<GADList> sets;
};

}  // namespace

TEST_F(DftInteractive, TheFirstFitIsAtOnceAndTheSweepFollowsOnePerIdlePass) {
    auto ed = std::make_unique<CDFTInteractiveEditor>(nullptr, *dft, sets);
    EXPECT_TRUE(dft->interactive);
    EXPECT_EQ(dft->GetCalcCount(), 1u) << "the sample's fit is there when the window opens";
    EXPECT_EQ(dft->GetSmoothingCalcCount(), 0u);
    EXPECT_TRUE(ed->IsStepPending());
    EXPECT_GT(CurvePoints(*ed, CDFTInteractiveEditor::kDistribution), 0u);
    EXPECT_GT(CurvePoints(*ed, CDFTInteractiveEditor::kIsotherm, 1), 0u) << "the fit is drawn";

    // Fifteen sweep steps, each one idle pass, then the step leaves the queue.
    EXPECT_EQ(RunIdle(*ed, 1), 1);
    EXPECT_EQ(dft->GetSmoothingCalcCount(), 1u);
    RunIdle(*ed);
    EXPECT_FALSE(ed->IsStepPending());
    EXPECT_EQ(dft->GetSmoothingCalcCount(), CDFTReportType::kSmoothingSteps);
    EXPECT_TRUE(dft->IsCalculationComplete(*sets));
    const CStr subtitle =
        ed->GraphItem(CDFTInteractiveEditor::kSmoothing)->GetSubtitleItem()->GetText();
    EXPECT_TRUE(subtitle.ToQString().contains(QStringLiteral("15"))) << subtitle.ToUtf8();
    EXPECT_GT(CurvePoints(*ed, CDFTInteractiveEditor::kSmoothing), 10u);

    ed.reset();
    EXPECT_FALSE(dft->interactive) << "the report computes whole runs again";
}

TEST_F(DftInteractive, ClosingTheEditorLeavesNoStepToRun) {
    auto ed = std::make_unique<CDFTInteractiveEditor>(nullptr, *dft, sets);
    ASSERT_TRUE(ed->IsStepPending());
    ed.reset();
    // The program's idle processing finds nothing of the closed editor.
    for (int i = 0; i < 5; ++i) RunIntrFuncQueues();
    EXPECT_EQ(dft->GetCalcCount() + dft->GetSmoothingCalcCount(), 1u);
}

TEST_F(DftInteractive, ASmoothingValueTakesTheNearestSweepStepAsTheResult) {
    // A sweep of 0 (drawn at 1e-6), 0.001, 0.01, then 0.1 upward.
    for (size_t k = 0; k < CDFTRegularization::kCount; ++k)
        dft->regularization.values[k] = k == 0   ? 0
                                        : k == 1 ? 0.001
                                        : k == 2 ? 0.01
                                                 : 0.1 * double(k - 2);
    dft->regularization.chosen = 5;
    CDFTInteractiveEditor ed(nullptr, *dft, sets);
    RunIdle(ed);
    ASSERT_TRUE(dft->IsCalculationComplete(*sets));
    ed.OnSmoothingPicked(0.0003);  // nearer 1e-6 (step 0) than 0.001
    EXPECT_EQ(dft->regularization.chosen, 0);
    EXPECT_EQ(dft->calcs.front(), dft->smoothingCalcs[0]);
    EXPECT_EQ(ed.SmoothingChoice()->currentIndex(), 0);
    ed.OnSmoothingPicked(0.008);
    EXPECT_EQ(dft->regularization.chosen, 2);
    EXPECT_EQ(dft->calcs.front(), dft->smoothingCalcs[2]);
    EXPECT_TRUE(ed.IsModified());
}

TEST_F(DftInteractive, ANewFittedRangeStartsTheRunOver) {
    CDFTInteractiveEditor ed(nullptr, *dft, sets);
    RunIdle(ed, 3);
    ASSERT_GT(dft->GetSmoothingCalcCount(), 0u);
    ed.OnRangeChanged(CDFTInteractiveEditor::kIsotherm, true, 0.2, 1e-5);
    EXPECT_DOUBLE_EQ(dft->pressureRange.GetLow(), 1e-5);
    EXPECT_DOUBLE_EQ(dft->pressureRange.GetHigh(), 0.2);
    EXPECT_EQ(dft->GetCalcCount(), 1u);
    EXPECT_EQ(dft->GetSmoothingCalcCount(), 0u) << "the sweep of the old range is gone";
    EXPECT_TRUE(ed.IsStepPending());
    EXPECT_TRUE(ed.IsModified());
}

TEST_F(DftInteractive, TheReportOpensItAsAWindowOfItsOwn) {
    sa::SetInteractiveEditorFactory(CDFTPoreSizeReportType::kCode, nullptr);
    EXPECT_FALSE(dft->OpenInteractiveEditor(nullptr, nullptr, sets, 0)) << "none registered";
    RegisterDFTInteractiveEditors();
    ASSERT_TRUE(dft->OpenInteractiveEditor(nullptr, nullptr, sets, 0));
    CDFTInteractiveEditor* ed = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = dynamic_cast<CDFTInteractiveEditor*>(w); e && e->isVisible()) ed = e;
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->windowTitle(), dft->GetTitle().ToQString());
    EXPECT_GE(ed->width(), 900);
    QWidget* smoothing = ed->GetPageWindow(CDFTInteractiveEditor::kSmoothing);
    ASSERT_NE(smoothing, nullptr);
    EXPECT_TRUE(smoothing->isVisible());
    EXPECT_GT(smoothing->width(), 100);
    const QImage shot = ed->grab().toImage();
    EXPECT_EQ(shot.size(), ed->size());
    ed->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dft->interactive) << "closed and deleted";
    sa::SetInteractiveEditorFactory(CDFTPoreSizeReportType::kCode, nullptr);
}
