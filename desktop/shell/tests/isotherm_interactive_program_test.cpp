// The isotherm report's interactive editor as the program opens it: 6573's own application object
// and main window started as main() starts them, a sample with a measured isotherm, its isotherm
// report's interactive editor opened through the sample (the opener the program registers at
// start-up), the single-point pressure dragged on the graph with the mouse, and the absolute axis
// chosen in the editor's form.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "desktop/editors/isotherm/isotherm_interactive_editor.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/isotherm/isotherm_report.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/viewer/graph_pick_win.h"
#include "desktop/viewer/tests/pick_drag.h"
#include "program_fixture.h"

namespace {

class IsothermInteractiveProgramTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1400, 1000); }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<CIsothermInteractiveEditor*>(w)) delete w;
        m_sample.reset();
        ProgramTest::TearDown();
    }
    // A sample whose isotherm follows the BET equation with Qm 100 cm3/g STP and C 100, with its
    // summary's single-point area at no chosen pressure.
    CGasAdsSample* WriteAndOpenSample() {
        const QString path = home.File("iso.SMP");
        const CFileSpec file(CStr::FromQString(path));
        {
            CGasAdsSample sample(GetProgramFileManager(), file, kAccessExclusive);
            EXPECT_TRUE(sample.IsComplete());
            std::vector<double> qs;
            for (double x : kPressures) qs.push_back(100 * 100 * x / ((1 - x) * (1 + 99 * x)));
            EXPECT_TRUE(sample.GetCollectedData()->ReplaceIsotherm(true, kPressures, qs));
            EXPECT_NE(sample.Create(CFileSpec()), 0);
        }
        m_sample = std::make_unique<CGasAdsSample>(GetProgramFileManager(), file, kAccessExclusive);
        EXPECT_TRUE(m_sample->IsComplete());
        return m_sample.get();
    }

    const std::vector<double> kPressures{0.03, 0.06, 0.10, 0.14, 0.18,
                                         0.22, 0.26, 0.30, 0.40, 0.60};
    std::unique_ptr<CGasAdsSample> m_sample;
};

TEST_F(IsothermInteractiveProgramTest, TheSinglePointPressureIsDraggedOnTheIsotherm) {
    CGasAdsSample* sample = WriteAndOpenSample();
    ASSERT_NE(sample, nullptr);
    auto* options = dynamic_cast<CReportOptionsBase*>(sample->GetPart(kSubsetReportOptions));
    ASSERT_NE(options, nullptr);
    auto* summary = dynamic_cast<CSummaryReportType*>(options->FindReportType(kCodeSummary));
    ASSERT_NE(summary, nullptr);
    summary->SetSinglePointPressure(CSummaryReportType::kSurfaceArea, 0);
    const int index = IsothermEditorIndex(*options);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(sample->OpenInteractiveEditor(frame, nullptr, index));
    Pump();
    CIsothermInteractiveEditor* editor = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = dynamic_cast<CIsothermInteractiveEditor*>(w)) editor = e;
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    CIsothermReportType names;
    EXPECT_EQ(editor->windowTitle(), names.GetTitle().ToQString());
    EXPECT_GE(editor->width(), 1000);
    EXPECT_EQ(editor->grab().toImage().size(), editor->size());

    // The form's choices, worded.
    auto* surfaceArea = Control<QRadioButton>(editor, 12204);
    ASSERT_NE(surfaceArea, nullptr);
    EXPECT_FALSE(surfaceArea->text().isEmpty());
    QTest::mouseClick(surfaceArea, Qt::LeftButton, {}, QPoint(6, surfaceArea->height() / 2));
    Pump();
    EXPECT_EQ(editor->SinglePointIndex(), CSummaryReportType::kSurfaceArea);

    // The pick line starts where the results are (no pressure stored: the point the summary's
    // calculation took); dragged to the right it lands on a measured point, which the summary
    // keeps.
    CReportGraphPointWin* linear = editor->PointWindow(CIsothermInteractiveEditor::kLinear);
    ASSERT_NE(linear, nullptr);
    ASSERT_TRUE(linear->isVisible());
    ASSERT_EQ(linear->PickCount(), 1);
    ASSERT_GT(summary->spSurfaceAreaPressureUsed, 0);
    EXPECT_DOUBLE_EQ(linear->PickValue(0), summary->spSurfaceAreaPressureUsed);
    const std::vector<SPickLine> lines = linear->PickLines();
    ASSERT_EQ(lines.size(), 1u);
    const QPoint from(lines[0].line.x1(), (lines[0].line.y1() + lines[0].line.y2()) / 2);
    const QPoint to = from + QPoint(linear->width() / 4, 0);
    pickdrag::PressAndDrag(linear, from, to);
    QTest::mouseRelease(linear, Qt::LeftButton, {}, to);
    Pump();
    const double picked = summary->spSurfaceAreaPressure;
    EXPECT_GT(picked, editor->DefaultSinglePointPressure());
    // The sample recalculates its relative pressures from the stored ones: equal to the last bits.
    EXPECT_TRUE(std::any_of(kPressures.begin(), kPressures.end(),
                            [picked](double p) { return std::fabs(p - picked) < 1e-12; }))
        << picked << " is a measured pressure";
    EXPECT_DOUBLE_EQ(linear->PickValue(0), picked);
    EXPECT_DOUBLE_EQ(editor->PointWindow(CIsothermInteractiveEditor::kLogarithmic)->PickValue(0),
                     picked)
        << "both graphs show the pick";
    EXPECT_TRUE(editor->IsModified());

    // On the absolute axis there is nothing to pick.
    auto* absolute = Control<QRadioButton>(editor, CIsothermInteractiveEditor::kCtlAbsolute);
    ASSERT_NE(absolute, nullptr);
    QTest::mouseClick(absolute, Qt::LeftButton, {}, QPoint(6, absolute->height() / 2));
    Pump();
    EXPECT_EQ(linear->PickCount(), 0);
    EXPECT_FALSE(surfaceArea->isEnabled());
    editor->close();
    Pump();
}

}  // namespace
