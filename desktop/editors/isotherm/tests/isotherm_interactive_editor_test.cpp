// The isotherm report's interactive editor on a sample file: opened through the report type, it
// draws the isotherm twice with a pick line at the single-point pressure its results use; a pick
// takes the nearest measured point or the default pressure, whichever lies nearer, and the
// summary's single-point result follows; the absolute axis has nothing to pick; the sample mass
// typed in the form changes every quantity.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/editors/isotherm/isotherm_interactive_editor.h"
#include "desktop/editors/report_editors.h"
#include "desktop/editors/tests/report_window_support.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/gas_ads_data.h"
#include "desktop/report/report_gen.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/isotherm/isotherm_report.h"
#include "desktop/reporttypes/surface_area/sa_values.h"
#include "desktop/reporttypes/surface_area/summary_report.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/sample/sample_parts.h"
#include "desktop/viewer/graph_axis_view.h"
#include "desktop/viewer/graph_pick_win.h"

namespace {

// A sample file whose isotherm is generated from the BET equation with Qm 100 cm3/g STP and
// C 100, measured on nitrogen (0.162 nm2), 1 g; its own editor open over it.
class IsothermInteractive : public ::testing::Test {
protected:
    void SetUp() override {
        reportwin::App();
        RegisterReportEditors();
        RegisterSampleParts();
        ASSERT_TRUE(dir.isValid());
        const CFileSpec file(CStr::FromQString(dir.filePath("iso.smp")));
        {
            CGasAdsSample created(&manager, file, kAccessExclusive);
            ASSERT_TRUE(created.IsComplete());
            auto* cond =
                dynamic_cast<CGasAdsAnalysisCond*>(created.GetPart(kSubsetAnalysisConditions));
            ASSERT_NE(cond, nullptr);
            cond->AdsorptivePart(320).Data().adsorptiveName = CStr(u"N2");
            cond->AdsorptivePart(320).Data().crossSectionalArea = 0.162;
            std::vector<double> qs;
            for (double x : kPressures) qs.push_back(reportwin::BetQuantity(100, 100, x));
            ASSERT_TRUE(created.GetCollectedData()->ReplaceIsotherm(true, kPressures, qs));
            ASSERT_NE(created.Create(CFileSpec()), 0);
        }
        sample = std::make_unique<CGasAdsSample>(&manager, file, kAccessExclusive);
        ASSERT_TRUE(sample->IsComplete());
        options = dynamic_cast<CReportOptionsBase*>(sample->GetPart(kSubsetReportOptions));
        ASSERT_NE(options, nullptr);
        isotherm = dynamic_cast<CIsothermReportType*>(options->FindReportType(kCodeIsotherm));
        summary = dynamic_cast<CSummaryReportType*>(options->FindReportType(kCodeSummary));
        ASSERT_NE(isotherm, nullptr);
        ASSERT_NE(summary, nullptr);
    }
    void TearDown() override {
        delete editor.data();
        sample.reset();
    }

    // Opens the editor as the program does: the report type over the sample's data sets.
    void Open() {
        auto sets = std::make_shared<CGasAdsReportGen>(sample.get(), options, nullptr, nullptr);
        ASSERT_TRUE(isotherm->OpenInteractiveEditor(nullptr, nullptr, sets, 0));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = dynamic_cast<CIsothermInteractiveEditor*>(w)) editor = e;
        ASSERT_NE(editor, nullptr);
        QApplication::processEvents();
    }
    bool ResultsShow(const char16_t* text) const {
        const COptionTableBuilder* results = editor->ResultsBuilder();
        if (!results || !results->GetValueColumn()) return false;
        for (const CStr& t : results->GetValueColumn()->GetTexts())
            if (t.Text().find(text) != std::u16string::npos) return true;
        return false;
    }
    template <class T>
    T* Control(unsigned id) const {
        return editor->findChild<T*>(QStringLiteral("ctl%1").arg(id));
    }
    double FirstQuantity() const {
        const GAD* first = editor->DataSets()->GetAt(0);
        return first && !first->m_points.empty() ? first->m_points.front().ValueAt(GAD::kQuantity)
                                                 : 0;
    }

    const std::vector<double> kPressures{0.03, 0.06, 0.10, 0.14, 0.18,
                                         0.22, 0.26, 0.30, 0.40, 0.60};
    const reportwin::SRegisteredParts registered;
    QTemporaryDir dir;
    CFileManager manager{CStr(u"6573")};
    std::unique_ptr<CGasAdsSample> sample;
    CReportOptionsBase* options = nullptr;
    CIsothermReportType* isotherm = nullptr;
    CSummaryReportType* summary = nullptr;
    QPointer<CIsothermInteractiveEditor> editor;
};

TEST_F(IsothermInteractive, OpensMarkedModifiedWithThePickWhereItsResultsAre) {
    summary->SetSinglePointPressure(CSummaryReportType::kSurfaceArea, 0);
    Open();
    EXPECT_TRUE(editor->IsModified()) << "opening marks the editor modified at once";
    EXPECT_EQ(CStr::FromQString(editor->windowTitle()), isotherm->GetTitle());
    EXPECT_EQ(isotherm->interactive, 1);
    // 2 / pi of the first point's pressure.
    EXPECT_NEAR(editor->DefaultSinglePointPressure(), 0.019098593, 1e-9);
    editor->SetSinglePointIndex(CSummaryReportType::kSurfaceArea);
    for (int position :
         {CIsothermInteractiveEditor::kLinear, CIsothermInteractiveEditor::kLogarithmic}) {
        CReportGraphPointWin* window = editor->PointWindow(position);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        ASSERT_EQ(window->PickCount(), 1);
        // No pressure stored: the summary takes the point nearest 0.3 in the BET range, and the
        // pick line stands there, where the results are, not at the default pressure.
        EXPECT_DOUBLE_EQ(window->PickValue(0), 0.30);
        ASSERT_NE(window->GetItem(), nullptr);
    }
    EXPECT_TRUE(ResultsShow(u"0.3000"));
    EXPECT_EQ(editor->FillResult(), 0);
    editor->close();
    QApplication::processEvents();
    EXPECT_EQ(editor, nullptr) << "the window deletes itself";
    EXPECT_EQ(isotherm->interactive, 0);
}

// A total pore volume asked at 0.95 of an isotherm that ends at 0.60 is the last point's (the
// data set takes the end point nearer the pressure asked): the results say 0.60 and the pick
// line stands there, where the value comes from, not at 0.95 beyond the graph.
TEST_F(IsothermInteractive, APoreVolumeAskedBeyondTheIsothermMarksThePointItUses) {
    summary->SetSinglePointPressure(CSummaryReportType::kAdsVolume, 0.95);
    Open();
    editor->SetSinglePointIndex(CSummaryReportType::kAdsVolume);
    for (int position :
         {CIsothermInteractiveEditor::kLinear, CIsothermInteractiveEditor::kLogarithmic}) {
        CReportGraphPointWin* window = editor->PointWindow(position);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->PickCount(), 1);
        EXPECT_NEAR(window->PickValue(0), 0.60, 1e-9);
    }
    EXPECT_TRUE(ResultsShow(u"0.6000"));
    EXPECT_DOUBLE_EQ(summary->adsTotalPoreVolumePressure, 0.95)
        << "the pressure asked for stays the option's";
}

TEST_F(IsothermInteractive, APickTakesTheNearerOfTheMeasuredPointAndTheDefault) {
    Open();
    editor->SetSinglePointIndex(CSummaryReportType::kSurfaceArea);
    editor->SetModified(false);
    // Near the point at 0.26, while dragging: the point's pressure is taken, and the single-point
    // area is the BET equation's by hand: (1 - 0.26) x q(0.26) x 6.02214e23 x 0.162e-18 / 22414
    // with q(0.26) = 100 x 100 x 0.26 / (0.74 x 26.74) = 131.39542 cm3/g STP: 423.212 m2/g.
    editor->OnPointMoved(0, false, 0.255);
    EXPECT_DOUBLE_EQ(summary->GetSinglePointPressure(CSummaryReportType::kSurfaceArea), 0.26);
    EXPECT_TRUE(editor->IsModified());
    EXPECT_DOUBLE_EQ(editor->PointWindow(CIsothermInteractiveEditor::kLinear)->PickValue(0), 0.26);
    EXPECT_TRUE(ResultsShow(u"423.21")) << "the result follows the pick";

    // Nearer to the default pressure (0.0191) than to the first point (0.03): the default.
    editor->OnPointMoved(0, true, 0.021);
    EXPECT_DOUBLE_EQ(summary->GetSinglePointPressure(CSummaryReportType::kSurfaceArea),
                     editor->DefaultSinglePointPressure());
    // Another pick line than the first changes nothing.
    editor->SetModified(false);
    editor->OnPointMoved(1, true, 0.29);
    EXPECT_FALSE(editor->IsModified());
    EXPECT_DOUBLE_EQ(summary->GetSinglePointPressure(CSummaryReportType::kSurfaceArea),
                     editor->DefaultSinglePointPressure());
}

TEST_F(IsothermInteractive, TheAbsoluteAxisHasNoSinglePointToPick) {
    Open();
    auto* absolute = Control<QRadioButton>(CIsothermInteractiveEditor::kCtlAbsolute);
    ASSERT_NE(absolute, nullptr);
    // A radio button answers clicks on its indicator and text, not on the rest of its row.
    QTest::mouseClick(absolute, Qt::LeftButton, {}, QPoint(6, absolute->height() / 2));
    EXPECT_EQ(isotherm->interactivePlotType, 1);
    for (unsigned id = 12202; id <= 12204; ++id) {
        auto* radio = Control<QRadioButton>(id);
        ASSERT_NE(radio, nullptr) << id;
        EXPECT_FALSE(radio->isEnabled()) << id;
    }
    EXPECT_EQ(editor->PointWindow(CIsothermInteractiveEditor::kLinear)->PickCount(), 0);
    EXPECT_EQ(editor->PointWindow(CIsothermInteractiveEditor::kLogarithmic)->PickCount(), 0);
    auto* relative = Control<QRadioButton>(CIsothermInteractiveEditor::kCtlRelative);
    QTest::mouseClick(relative, Qt::LeftButton, {}, QPoint(6, relative->height() / 2));
    EXPECT_EQ(isotherm->interactivePlotType, 0);
    EXPECT_TRUE(Control<QRadioButton>(12203)->isEnabled());
    EXPECT_EQ(editor->PointWindow(CIsothermInteractiveEditor::kLinear)->PickCount(), 1);
}

TEST_F(IsothermInteractive, TheTypedSampleMassChangesEveryQuantity) {
    Open();
    const double before = FirstQuantity();
    ASSERT_NEAR(before, reportwin::BetQuantity(100, 100, 0.03), 1e-6);
    auto* mass = Control<QLineEdit>(CIsothermInteractiveEditor::kCtlSampleMass);
    ASSERT_NE(mass, nullptr);
    mass->selectAll();
    QTest::keyClicks(mass, QStringLiteral("2"));
    auto* info = dynamic_cast<CGasAdsSmpInfo*>(sample->GetPart(kSubsetSampleInformation));
    ASSERT_NE(info, nullptr);
    EXPECT_DOUBLE_EQ(info->Mass.SampleMass, 2.0);
    EXPECT_NEAR(FirstQuantity(), before / 2, 1e-6) << "twice the mass, half the quantity per gram";
}

TEST_F(IsothermInteractive, NewCollectedPointsAreDrawn) {
    Open();
    const auto* graph = dynamic_cast<const CReportGraphData*>(
        editor->PointWindow(CIsothermInteractiveEditor::kLinear)->GetItem());
    ASSERT_NE(graph, nullptr);
    ASSERT_GT(graph->GetCurveCount(), 0u);
    EXPECT_EQ(graph->GetCurve(0)->GetColumn(0)->GetValueCount(), kPressures.size());
    std::vector<double> xs(kPressures.begin(), kPressures.begin() + 4), qs;
    for (double x : xs) qs.push_back(reportwin::BetQuantity(100, 100, x));
    ASSERT_TRUE(sample->GetCollectedData()->ReplaceIsotherm(true, xs, qs));
    sample->GetCollectedData()->NotifyObservers();
    EXPECT_EQ(graph->GetCurve(0)->GetColumn(0)->GetValueCount(), 4u);
}

TEST_F(IsothermInteractive, OnlyReadablePastedPointsReplaceTheIsotherm) {
    Open();
    auto* paste = Control<QPushButton>(CIsothermInteractiveEditor::kCtlPaste);
    ASSERT_NE(paste, nullptr);
    EXPECT_FALSE(paste->text().isEmpty());
    EXPECT_FALSE(paste->isVisible()) << "a measured sample takes no pasted points";
    editor->SetModified(false);
    QApplication::clipboard()->setText(QStringLiteral("mmHg mbar cm3/g\n1 2\n"));
    paste->click();
    EXPECT_FALSE(editor->IsModified()) << "nothing readable: nothing changes";
    EXPECT_EQ(editor->DataSets()->GetAt(0)->m_points.size(), kPressures.size());
    QApplication::clipboard()->setText(QStringLiteral(
        "Relative Pressure, Quantity Adsorbed (cm3/g)\n0.05 10\n0.10 12\n0.15 14\n"));
    paste->click();
    EXPECT_TRUE(editor->IsModified());
    EXPECT_EQ(editor->DataSets()->GetAt(0)->m_points.size(), 3u);
    EXPECT_NEAR(FirstQuantity(), 10, 1e-9);
}

// A header that says "cm³/g" is read from a file in Windows-1252 (its single byte 0xB3) and in
// UTF-8, and from the clipboard.
TEST_F(IsothermInteractive, AHeaderWithCubicCentimetresImportsInEitherEncoding) {
    Open();
    const std::string rows = "0.05\t10\n0.10\t12\n0.15\t14\n0.20\t15\n";
    struct Case {
        const char* name;
        std::string bytes;
        size_t points;
    } cases[] = {
        {"Windows-1252 file", "Relative pressure\tQuantity adsorbed (cm\xb3/g STP)\n" + rows, 4},
        {"UTF-8 file", "Relative pressure\tQuantity adsorbed (cm\xc2\xb3/g STP)\n" + rows, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sample->GetCollectedData()->ReplaceIsotherm(true, kPressures,
                                                    std::vector<double>(kPressures.size(), 1.0));
        sample->GetCollectedData()->NotifyObservers();
        // As the import button does with the file's bytes.
        ASSERT_TRUE(editor->ImportText(c.bytes, CStr(u"iso.txt")));
        editor->AfterImport();
        EXPECT_EQ(editor->DataSets()->GetAt(0)->m_points.size(), c.points);
        EXPECT_NEAR(FirstQuantity(), 10, 1e-9);
    }
    // The clipboard holds text: its "cm³/g" is the character, whatever the file was.
    auto* paste = Control<QPushButton>(CIsothermInteractiveEditor::kCtlPaste);
    ASSERT_NE(paste, nullptr);
    QApplication::clipboard()->setText(
        QStringLiteral("Relative pressure, Quantity adsorbed (cm\u00b3/g)\n0.05 20\n0.10 22\n"));
    editor->SetModified(false);
    paste->click();
    EXPECT_TRUE(editor->IsModified());
    EXPECT_EQ(editor->DataSets()->GetAt(0)->m_points.size(), 2u);
    EXPECT_NEAR(FirstQuantity(), 20, 1e-9);
}

TEST_F(IsothermInteractive, EveryPointLiesInsideTheAxesAndTheTickLabelsReadTheirPlaces) {
    // BET with Qm 23 cm3/g STP and C 100 from p/p0 0.05 to 0.30: by hand the last point is
    // 23 x 100 x 0.30 / (0.70 x 30.70) = 32.108 cm3/g STP, the highest of the isotherm. The first
    // pressure puts the autoscaled x minimum between two labelled steps.
    const std::vector<double> xs{0.05, 0.10, 0.15, 0.20, 0.25, 0.30};
    std::vector<double> qs;
    for (double x : xs) qs.push_back(reportwin::BetQuantity(23, 100, x));
    ASSERT_NEAR(qs.back(), 32.108, 1e-3);
    ASSERT_TRUE(sample->GetCollectedData()->ReplaceIsotherm(true, xs, qs));
    Open();
    editor->resize(1000, 650);
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    for (int position :
         {CIsothermInteractiveEditor::kLinear, CIsothermInteractiveEditor::kLogarithmic}) {
        CReportGraphPointWin* window = editor->PointWindow(position);
        ASSERT_NE(window, nullptr);
        (void)window->grab();  // lays the axes out as drawn
        CRSGraphAxisView *x = nullptr, *y = nullptr;
        ASSERT_TRUE(window->GetXYAxisViews(x, y));
        EXPECT_LE(x->Minimum(), xs.front()) << position;
        EXPECT_GE(x->Maximum(), xs.back()) << position;
        EXPECT_LE(y->Minimum(), qs.front()) << position;
        EXPECT_GE(y->Maximum(), 32) << position << ": the last point is inside the plot";
        EXPECT_GE(y->Maximum(), qs.back()) << position;
        // A label names the value at its tick, not a neighbour one step rounded away.
        for (const CRSGraphAxisView* axis : {x, y}) {
            if (axis->IsLog()) continue;
            for (double v : axis->MajorTicks())
                EXPECT_NEAR(axis->TickLabel(v, axis->LabelStep()).text.toDouble(), v, 1e-9)
                    << position << " tick " << v;
        }
    }
}

// A hand-made isotherm whose largest quantity, 20 cm3/g STP, falls on a step of the autoscaled
// axis: rounded up to that step the maximum was 20 itself, the top point sat on the plot's edge
// and half its marker was cut. The maximum now leaves the marker's room above it, on the linear
// and the logarithmic graph.
TEST_F(IsothermInteractive, TheTopPointOnAStepOfTheAxisIsDrawnWholeInsideThePlot) {
    const std::vector<double> xs{0.05, 0.10, 0.15, 0.20, 0.25, 0.30};
    const std::vector<double> qs{10, 12, 14, 16, 18, 20};
    ASSERT_TRUE(sample->GetCollectedData()->ReplaceIsotherm(true, xs, qs));
    Open();
    editor->resize(1000, 650);
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    for (int position :
         {CIsothermInteractiveEditor::kLinear, CIsothermInteractiveEditor::kLogarithmic}) {
        CReportGraphPointWin* window = editor->PointWindow(position);
        ASSERT_NE(window, nullptr);
        (void)window->grab();
        CRSGraphAxisView *x = nullptr, *y = nullptr;
        ASSERT_TRUE(window->GetXYAxisViews(x, y));
        ASSERT_FALSE(y->IsLog());
        EXPECT_GT(y->Maximum(), 20) << position;
        // Pixels grow downwards: the top edge has the smaller pixel.
        EXPECT_GE(y->ValueToPixel(20) - y->ValueToPixel(y->Maximum()), CRSGraphAxisView::kEdgeRoom)
            << position << ": the top point's marker has its room below the edge";
    }
}

TEST(IsothermInteractiveOpening, NoEditorOpensWithoutASummaryReport) {
    reportwin::App();
    RegisterReportEditors();
    CReportOptionsBase bare;
    auto* isotherm = static_cast<CIsothermReportType*>(
        bare.AddReportType(std::make_unique<CIsothermReportType>(), true));
    auto sets = std::make_shared<GADList>();
    sets->InsertAt(0, std::make_unique<GAD>(nullptr, &bare));
    EXPECT_FALSE(isotherm->OpenInteractiveEditor(nullptr, nullptr, sets, 0));
    EXPECT_EQ(isotherm->interactive, 0);
}

}  // namespace
