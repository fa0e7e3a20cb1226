// The DFT options form as a user reaches it: 6573's own application object and main window
// started as main() starts them, a sample whose isotherm was made from the shipped slit kernel,
// its DFT pore-size options edited from the report options page, and the report of the saved
// sample drawn in the report window without the page switched off.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/core/app_paths.h"
#include "desktop/core/formatted_value.h"
#include "desktop/core/interupt_func.h"
#include "desktop/editors/isotherm/dft_interactive_editor.h"
#include "desktop/editors/isotherm/dft_report_editor.h"
#include "desktop/editors/isotherm/tests/pick_line_drag.h"
#include "desktop/editors/shared/interactive_report.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/imported_pore_data.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_options.h"
#include "desktop/reportdialogs/report_options_editor.h"
#include "desktop/reporttypes/isotherm/dft_energy_kernel.h"
#include "desktop/reporttypes/isotherm/dft_report.h"
#include "desktop/reporttypes/isotherm/slit_kernel.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/shell/base_app.h"
#include "desktop/shell/main_frame.h"
#include "desktop/shell/option_keys.h"
#include "desktop/ui/container.h"
#include "desktop/viewer/report_frame.h"
#include "program_fixture.h"

namespace {

class DftReachTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1400, 1000); }
    // A sample of nitrogen at 77.35 K whose isotherm the shipped kernel makes from 200 m2/g in
    // 12 A slits and 50 m2/g in 60 A slits, with its DFT pore-size report selected.
    QString WriteSample(const std::function<void(CReportOptionsBase&)>& adjust = {}) {
        const QString path = home.File("slits.SMP");
        CGasAdsSample sample(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                             kAccessExclusive);
        EXPECT_TRUE(sample.IsComplete());
        auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
        EXPECT_NE(options, nullptr);
        if (!options) return {};
        options->SelectReport(CDFTPoreSizeReportType::kCode);
        EXPECT_TRUE(options->IsSelected(CDFTPoreSizeReportType::kCode));
        auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(kSubsetAnalysisConditions));
        EXPECT_NE(cond, nullptr);
        if (!cond) return {};
        cond->AdsorptivePart(320).Data().adsorptiveName = CStr(u"N2");
        cond->PoAndT.bathTemperature.SetValue(77.35);
        const qvx::SSlitKernel k = qvx::MakeSlitKernel();
        std::vector<double> xs, qs;
        for (size_t i = 0; i < k.pressures.size(); i += 2) {
            xs.push_back(k.pressures[i]);
            qs.push_back(200 * k.kernel(static_cast<unsigned>(i), 10) +
                         50 * k.kernel(static_cast<unsigned>(i), 24));
        }
        EXPECT_TRUE(sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs));
        if (adjust) adjust(*options);
        EXPECT_NE(sample.Create(CFileSpec()), 0);
        return path;
    }
};

TEST_F(DftReachTest, TheDftOptionsFormChangesWhatTheReportWindowDraws) {
    const QString path = WriteSample();
    ASSERT_FALSE(path.isEmpty());
    CDFTPoreSizeReportType names;
    const QString fitPage = names.GetDefaultTitle(1).ToQString();  // the isotherm fit table
    const QString resultPage = names.GetDefaultTitle(0).ToQString();
    const QStringList asSaved = ReportPages(path);
    EXPECT_TRUE(asSaved.contains(resultPage)) << asSaved.join(" | ").toStdString();
    EXPECT_TRUE(asSaved.contains(fitPage));

    CContainer* sample = nullptr;
    ASSERT_NO_FATAL_FAILURE(UseModalOptionsForm<CDFTReportEditor>(
        path, names.GetReportName().ToQString(), sample, [](CDFTReportEditor& form) {
            EXPECT_GT(form.width(), 300);
            auto* pages = qobject_cast<QListWidget*>(form.Control(CDFTReportEditor::kPages));
            ASSERT_NE(pages, nullptr);
            ASSERT_EQ(pages->count(), 12);
            // The isotherm fit table is switched off, as the user unticks it.
            QListWidgetItem* fit = pages->item(1);
            const QRect r = pages->visualItemRect(fit);
            QTest::mouseClick(pages->viewport(), Qt::LeftButton, {},
                              QPoint(r.left() + 8, r.center().y()));
            if (fit->checkState() == Qt::Checked) fit->setCheckState(Qt::Unchecked);
            form.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        }));
    EXPECT_TRUE(sample->IsModified());
    ASSERT_NO_FATAL_FAILURE(ClickSave(sample));
    const QStringList pages = ReportPages(path);
    EXPECT_TRUE(pages.contains(resultPage)) << pages.join(" | ").toStdString();
    EXPECT_FALSE(pages.contains(fitPage)) << "the page switched off is drawn no more";
    sample->Close(true);
    Pump();
}

// The fit table drawn in the report window prints the fitted relative pressures and quantities
// to their own decimals: the kernel's 21st pressure, 10^(-7 + 6 * 20 / 36), one of the sample's
// points, reads 0.000215443 rather than 0.00.
TEST_F(DftReachTest, TheFitTableDrawsTheFittedPressuresToTheirOwnDecimals) {
    const QString path = WriteSample();
    ASSERT_FALSE(path.isEmpty());
    CReportFrame* report = OpenSampleReport(path);
    ASSERT_NE(report, nullptr);
    CDFTPoreSizeReportType names;
    const QStringList texts = PageTexts(*report, names.GetDefaultTitle(1).ToQString());
    // Titled in the notation the program uses (p/p° unless the analyst chose P/Po).
    const QString notation = DPressureRel::Formatter().GetUnitsText().ToQString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Relative Pressure (%1)").arg(notation)))
        << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("0.000215443"))) << texts.join(" | ").toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("0.00")));
}

// The DFT surface-energy report of a sample with its default options: the report window draws the
// distribution page with the shipped surface-energy model, not an error page.
TEST_F(DftReachTest, TheSurfaceEnergyReportDrawsItsDistributionWithTheDefaultOptions) {
    const QString path = WriteSample([](CReportOptionsBase& options) {
        options.SelectReport(CDFTSurfaceEnergyReportType::kCode);
        ASSERT_TRUE(options.IsSelected(CDFTSurfaceEnergyReportType::kCode));
    });
    ASSERT_FALSE(path.isEmpty());
    CReportFrame* report = OpenSampleReport(path);
    ASSERT_NE(report, nullptr);
    const QString name = CDFTSurfaceEnergyReportType().GetReportName().ToQString();
    const QStringList pages = PageTitles(*report);
    const QString errorTitle = CStr::CStrFromResource(kTxtDftErrorTitle).ToQString();
    for (const QString& page : pages)
        EXPECT_FALSE(page.startsWith(name) && page.contains(errorTitle)) << page.toStdString();
    const QString resultPage =
        name + QStringLiteral(" ") + CStr::CStrFromResource(kTxtDftEnergyResultTable).ToQString();
    const QStringList texts = PageTexts(*report, resultPage);
    EXPECT_TRUE(texts.contains(CStr::CStrFromResource(7432).ToQString()))
        << "the energy column: " << texts.join(" | ").toStdString();
    EXPECT_TRUE(
        texts.contains(QString::fromStdString(qvx::MakeEnergyKernel().header.identifier)) ||
        texts.join(" ").contains(QString::fromStdString(qvx::MakeEnergyKernel().header.identifier)))
        << "the model it was calculated with";
    // The energy grid's first class, 6 kJ/mol, as the table prints it.
    EXPECT_TRUE(texts.contains(QStringLiteral("6.00"))) << texts.join(" | ").toStdString();
    Pump();
    EXPECT_EQ(report->grab().toImage().size(), report->size());
}

// The sample's options name no model yet, so its report is calculated with the one shipped
// model of its gas: opened at the main window's first size, the options form shows that model in
// its Model box and fits the main window with its buttons on it.
TEST_F(DftReachTest, TheDftOptionsFormShowsTheModelTheReportIsCalculatedWith) {
    frame->resize(1000, 700);
    Pump();
    const QString path = WriteSample();
    ASSERT_FALSE(path.isEmpty());
    CDFTPoreSizeReportType names;
    CContainer* sample = nullptr;
    ASSERT_NO_FATAL_FAILURE(UseModalOptionsForm<CDFTReportEditor>(
        path, names.GetReportName().ToQString(), sample, [&](CDFTReportEditor& form) {
            auto* model = qobject_cast<QComboBox*>(form.Control(CDFTReportEditor::kModelChoice));
            ASSERT_NE(model, nullptr);
            EXPECT_EQ(model->currentText().toStdString(), qvx::MakeSlitKernel().header.identifier);
            EXPECT_LE(form.frameGeometry().height(), frame->height());
            EXPECT_LE(form.frameGeometry().width(), frame->width());
            auto* buttons = form.findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            EXPECT_TRUE(
                form.rect().contains(QRect(buttons->mapTo(&form, QPoint(0, 0)), buttons->size())));
            buttons->button(QDialogButtonBox::Cancel)->click();
        }));
    EXPECT_FALSE(sample->IsModified()) << "opening and cancelling changes nothing";
    sample->Close(true);
    Pump();
}

TEST_F(DftReachTest, TheCumulativeVolumePageDrawsTheImportedDistributionsBesideTheResult) {
    CDFTPoreSizeReportType names;
    int volumePage = -1;
    const QString path = WriteSample([&](CReportOptionsBase& options) {
        // A distribution measured elsewhere, kept with the sample's options, and the cumulative
        // volume graph asked to draw it as its second curve.
        CImportedPoreDataSetList* imported = options.GetImportedPoreDataSets();
        ASSERT_NE(imported, nullptr);
        ASSERT_TRUE(imported->Add(CImportedPoreDataSet(CStr(u"Mercury intrusion"), {10, 20, 40, 80},
                                                       {0.1, 0.05, 0.02}, 0, 0)));
        auto* dft =
            dynamic_cast<CDFTReportType*>(options.FindReportType(CDFTPoreSizeReportType::kCode));
        ASSERT_NE(dft, nullptr);
        for (int k = 0; k < dft->GetSelectedOutputCount(); ++k)
            if (auto* g = dynamic_cast<CDFTResultGraph*>(dft->FindSelectedSubReport(k));
                g && g->GetGraphType() == CDFTResultGraph::kCumVolume) {
                g->secondCurve = CDFTResultGraph::kImported;
                volumePage = k;
            }
    });
    ASSERT_FALSE(path.isEmpty());
    ASSERT_GE(volumePage, 0);
    CReportFrame* report = OpenSampleReport(path);
    ASSERT_NE(report, nullptr);
    CReportModel* model = report->GetModel();
    ASSERT_NE(model, nullptr);
    CReportTypeData* page = model->FindSection(names.GetDefaultTitle(volumePage));
    ASSERT_NE(page, nullptr) << "the cumulative volume page is drawn";
    std::vector<std::string> curves;
    for (size_t i = 0; i < page->GetItemCount(); ++i)
        if (auto* graph = dynamic_cast<CReportGraphData*>(page->GetItem(i)))
            for (size_t c = 0; c < graph->GetCurveCount(); ++c)
                curves.push_back(graph->GetCurve(c)->GetTitle().ToUtf8());
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[1], "Mercury intrusion") << "the imported distribution, by its name";
    Pump();
    const QImage shot = report->grab().toImage();
    EXPECT_EQ(shot.size(), report->size());
}

// The DFT interactive editor opened on the sample: the result graph draws the sample's imported
// distribution beside its own once the smoothing sweep, run at idle time, is done.
TEST_F(DftReachTest, TheInteractiveEditorDrawsTheImportedDistributionOnceTheSweepIsDone) {
    const QString path = WriteSample([](CReportOptionsBase& options) {
        CImportedPoreDataSetList* imported = options.GetImportedPoreDataSets();
        ASSERT_NE(imported, nullptr);
        ASSERT_TRUE(imported->Add(CImportedPoreDataSet(CStr(u"Mercury intrusion"), {10, 20, 40, 80},
                                                       {0.1, 0.05, 0.02}, 0, 0)));
    });
    ASSERT_FALSE(path.isEmpty());
    CGasAdsSample sample(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                         kAccessExclusive);
    ASSERT_TRUE(sample.IsComplete());
    auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
    ASSERT_NE(options, nullptr);
    // The DFT report's editor among the sample's interactive editors.
    int index = 0;
    const CReportTypeList& list = options->GetReportList();
    for (int i = 0; i < list.GetCount(); ++i) {
        auto* type = dynamic_cast<CReportType*>(list.GetTypeAt(i));
        if (!type) continue;
        if (type->GetReportTypeCode() == CDFTPoreSizeReportType::kCode) break;
        index += type->GetInteractiveGraphCount();
    }
    ASSERT_TRUE(sample.OpenInteractiveEditor(frame, nullptr, index));
    Pump();
    CDFTInteractiveEditor* editor = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = dynamic_cast<CDFTInteractiveEditor*>(w); e && e->isVisible()) editor = e;
    ASSERT_NE(editor, nullptr);
    for (int pass = 0; pass < 40 && editor->IsStepPending(); ++pass) RunIntrFuncQueues();
    EXPECT_FALSE(editor->IsStepPending()) << "the sweep is done";
    CReportGraphData* result = editor->GraphItem(CDFTInteractiveEditor::kDistribution);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->GetCurveCount(), 4u);
    EXPECT_EQ(result->GetCurve(2)->GetTitle().ToUtf8(),
              "Mercury intrusion : " + CStr::CStrFromResource(7568).ToUtf8());
    EXPECT_FALSE(result->GetCurve(2)->GetColumn(1)->GetNumbers().empty());
    EXPECT_FALSE(result->GetCurve(0)->GetColumn(1)->GetNumbers().empty());
    Pump();
    EXPECT_EQ(editor->grab().toImage().size(), editor->size());
    editor->close();
    Pump();
}

// The DFT report's form of the sample's window: the fit-quality-over-smoothing graph grows while
// the sweep runs at idle time, and the smoothing line dragged onto the sweep's step of 0.1 takes
// that step's fit as the result, which the distribution graph then draws.
TEST_F(DftReachTest, TheSmoothingIsPickedOnTheSweepGraphOfTheSampleWindow) {
    ClearOptionKey(kOptionBasicReports);
    const QString path = WriteSample();
    ASSERT_FALSE(path.isEmpty());
    CContainer* sample = OpenWithFileOpen(path);
    ASSERT_NE(sample, nullptr);
    auto* forms = Control<QComboBox>(sample->Wnd(), kFormSelectorId);
    ASSERT_NE(forms, nullptr);
    Choose(forms, CDFTPoreSizeReportType().GetTitle().ToQString());
    auto* view = dynamic_cast<CInteractiveReportView*>(sample->GetActiveView());
    ASSERT_NE(view, nullptr);
    auto* editor = dynamic_cast<CDFTInteractiveEditor*>(view->HostedEditor());
    ASSERT_NE(editor, nullptr) << "the DFT editor is the sample window's form";
    auto* dft = dynamic_cast<CDFTReportType*>(&editor->OptionsType());
    ASSERT_NE(dft, nullptr);
    CReportGraphPointWin* sweep = editor->SmoothingWindow();
    ASSERT_NE(sweep, nullptr);
    ASSERT_TRUE(sweep->isVisible());
    EXPECT_GT(sweep->width(), 100);

    // One calculation per idle pass; the graph's points follow.
    ASSERT_TRUE(editor->IsStepPending());
    RunIntrFuncQueues();
    RunIntrFuncQueues();
    Pump();
    const size_t shown = editor->SmoothingGraph()->GetCurve(0)->GetColumn(0)->GetValueCount();
    EXPECT_GE(shown, 1u);
    for (int pass = 0; pass < 40 && editor->IsStepPending(); ++pass) RunIntrFuncQueues();
    ASSERT_FALSE(editor->IsStepPending());
    Pump();
    EXPECT_GT(editor->SmoothingGraph()->GetCurve(0)->GetColumn(0)->GetValueCount(), shown);
    ASSERT_EQ(sweep->PickCount(), 1);
    const double start = sweep->PickValue(0);
    QWidget* result = editor->GraphWindow(CDFTInteractiveEditor::kDistribution);
    ASSERT_NE(result, nullptr);
    const QImage before = result->grab().toImage();

    constexpr uint16_t kStep = 9;
    const double target = dft->regularization.GetValue(kStep);
    ASSERT_DOUBLE_EQ(target, 0.1);
    ASSERT_NE(dft->regularization.chosen, kStep);
    const QPoint to = pickdrag::DragPickLineTo(sweep, target);
    ASSERT_FALSE(to.isNull());
    Pump();

    EXPECT_EQ(dft->regularization.chosen, kStep);
    EXPECT_DOUBLE_EQ(sweep->PickValue(0), target);
    EXPECT_NE(sweep->PickValue(0), start);
    const std::vector<SPickLine> lines = sweep->PickLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].line.x1(), to.x(), 1) << "the line is drawn where the step is";
    EXPECT_EQ(dft->calcs.front(), dft->smoothingCalcs[kStep]);
    EXPECT_NE(result->grab().toImage(), before) << "the distribution of 0.1 is drawn";
    EXPECT_TRUE(sample->IsModified());

    // The options form beside the graphs shows the step picked, and a smoothing chosen on it
    // moves the line.
    CDFTReportEditor* form = editor->OptionsForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->isVisible());
    auto* choice = qobject_cast<QComboBox*>(form->Control(CDFTReportEditor::kSmoothingChoice));
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->currentIndex(), kStep);
    constexpr int kOther = 11;
    choice->setCurrentIndex(kOther);
    emit choice->activated(kOther);
    Pump();
    EXPECT_EQ(dft->regularization.chosen, kOther);
    EXPECT_DOUBLE_EQ(sweep->PickValue(0), dft->regularization.GetValue(kOther));
    SetOptionKey(kOptionBasicReports);
    m_sink->Script({kAnsNo});
    sample->Close(true);
    Pump();
}

}  // namespace
