// A DFT result graph's own form as the analyst reaches it in 6573: the sample's report options,
// Edit on the DFT pore-size report, the page list's Edit on the cumulative-volume graph, and its
// x axis fixed to a range typed in nanometres; once saved, the report window draws that page with
// its widths in nanometres over the range typed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <vector>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/core/app_paths.h"
#include "desktop/editors/isotherm/dft_report_editor.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/report_graph.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/isotherm/dft_report.h"
#include "desktop/reporttypes/isotherm/slit_kernel.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/shell/main_frame.h"
#include "desktop/ui/container.h"
#include "desktop/viewer/report_frame.h"
#include "program_fixture.h"

namespace {

// Drives the DFT report's nested option forms and checks that a graph's typed width range reaches
// the drawn report. The fixture starts the program before the test body and writes a sample with a
// computed isotherm. The test edits that sample through the forms, saves and closes it, then reads
// the axis and curve from a report opened on the same path, so the range has to survive the trip
// through the file.
class DftGraphFormProgram : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1400, 1000); }
    // Nitrogen at 77.35 K on 200 m2/g of 12 A slits and 50 m2/g of 60 A slits, made by the
    // shipped kernel, with the DFT pore-size report selected.
    QString WriteSlitSample() {
        const QString path = home.File("slits.SMP");
        CGasAdsSample sample(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                             kAccessExclusive);
        EXPECT_TRUE(sample.IsComplete());
        auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
        auto* cond = dynamic_cast<CGasAdsAnalysisCond*>(sample.GetPart(kSubsetAnalysisConditions));
        EXPECT_TRUE(options && cond);
        // EXPECT_TRUE lets the function run on, and the ASSERT macros can't be used in a function
        // that returns a value. The empty path returned here fails the caller's own assertion
        // instead.
        if (!options || !cond) return {};
        options->SelectReport(CDFTPoreSizeReportType::kCode);
        cond->AdsorptivePart(320).Data().adsorptiveName = CStr(u"N2");
        cond->PoAndT.bathTemperature.SetValue(77.35);
        const qvx::SSlitKernel k = qvx::MakeSlitKernel();
        std::vector<double> xs, qs;
        // Takes every second kernel pressure (0, 2, 4 and so on). Each quantity is the sum of the
        // two slit widths' kernel values, weighted by their areas, 200 and 50.
        for (size_t i = 0; i < k.pressures.size(); i += 2) {
            xs.push_back(k.pressures[i]);
            qs.push_back(200 * k.kernel(static_cast<unsigned>(i), 10) +
                         50 * k.kernel(static_cast<unsigned>(i), 24));
        }
        EXPECT_TRUE(sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs));
        // The report selection, conditions and isotherm are all set before Create, which returns
        // nonzero on success. The path was already given to the constructor.
        EXPECT_NE(sample.Create(CFileSpec()), 0);
        return path;
    }
};

}  // namespace

TEST_F(DftGraphFormProgram, TheCumulativeVolumeGraphsWidthRangeIsTypedInNanometres) {
    const QString path = WriteSlitSample();
    ASSERT_FALSE(path.isEmpty());
    CDFTPoreSizeReportType names;
    // Rows count from 0: the tables take 0 and 1, the four area graphs 2 to 5, which leaves 6 for
    // cumulative volume.
    constexpr int kVolumeRow = 6;  // the two tables, then the area graphs 2, 3, 9, 4, then 5
    CContainer* sample = nullptr;
    // Set inside the graph form's handler, so the test can't pass without that form having been
    // worked.
    bool graphFormSeen = false;
    QString xTitle;
    ASSERT_NO_FATAL_FAILURE(UseModalOptionsForm<CDFTReportEditor>(
        path, names.GetReportName().ToQString(), sample, [&](CDFTReportEditor& dft) {
            CDFTReportEditor* form = &dft;
            auto* pages = qobject_cast<QListWidget*>(form->Control(CDFTReportEditor::kPages));
            ASSERT_NE(pages, nullptr);
            pages->setCurrentRow(kVolumeRow);
            // The first callable works the graph's form once it is up; the second clicks Edit to
            // open it. The volume row is already current by then.
            OnNextModal(
                form,
                [&](QWidget* graphForm) {
                    graphFormSeen = true;
                    auto* automatic = graphForm->findChild<QCheckBox*>(QStringLiteral("ctl110"));
                    auto* low = graphForm->findChild<QLineEdit*>(QStringLiteral("ctl112"));
                    auto* high = graphForm->findChild<QLineEdit*>(QStringLiteral("ctl113"));
                    ASSERT_TRUE(automatic && low && high) << "the x axis fields";
                    // A click toggles the box, so the assertion below also shows that the axis
                    // started out automatic.
                    automatic->click();
                    ASSERT_FALSE(automatic->isChecked());
                    low->setText(QStringLiteral("0.5"));
                    high->setText(QStringLiteral("20"));
                    graphForm->findChild<QDialogButtonBox*>()
                        ->button(QDialogButtonBox::Ok)
                        ->click();
                },
                [&] {
                    qobject_cast<QPushButton*>(form->Control(CDFTReportEditor::kEditPage))->click();
                });
            // The graph form's OK closes only the inner form; the report's form needs its own OK
            // to finish the edit.
            form->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        }));
    ASSERT_TRUE(graphFormSeen) << "the page's Edit opens the graph's form";
    EXPECT_TRUE(sample->IsModified());
    ASSERT_NO_FATAL_FAILURE(ClickSave(sample));
    sample->Close(true);
    Pump();

    CReportFrame* report = OpenSampleReport(path);
    ASSERT_NE(report, nullptr);
    CReportModel* model = report->GetModel();
    ASSERT_NE(model, nullptr);
    // The cumulative-volume page, found by its graph's title.
    CReportGraphData* graph = nullptr;
    // The search stops after the first section with a match. Items that aren't graphs, and graphs
    // without curves, are passed over, and the caption need only be part of the title.
    for (size_t s = 0; s < model->GetSectionCount() && !graph; ++s) {
        CReportTypeData* section = model->GetSection(s);
        for (size_t i = 0; section && i < section->GetItemCount(); ++i)
            if (auto* g = dynamic_cast<CReportGraphData*>(section->GetItem(i));
                g && g->GetCurveCount() > 0 &&
                CStr(g->GetTitleItem()->GetText())
                        .ToUtf8()
                        .find(CDFTResultGraph::GetTypeCaption(CDFTResultGraph::kCumVolume, false, 0)
                                  .ToUtf8()) != std::string::npos)
                graph = g;
    }
    ASSERT_NE(graph, nullptr) << "the cumulative volume page is drawn";
    CRSGraphAxisData* x = graph->GetAxis(size_t{0});
    ASSERT_NE(x, nullptr);
    xTitle = x->m_title.ToQString();
    EXPECT_TRUE(xTitle.contains(QStringLiteral("nm"))) << xTitle.toStdString();
    EXPECT_EQ(x->m_options[1], 0) << "a fixed range";
    // The axis holds the numbers as typed, in nanometres; the same range in angstrom would read 5
    // to 200.
    EXPECT_NEAR(x->m_storedMin, 0.5, 1e-9);
    EXPECT_NEAR(x->m_storedMax, 20, 1e-9);
    // The kernel's narrowest slit, a few angstrom, reads below 1 nm.
    const std::vector<double> widths = graph->GetCurve(0)->GetColumn(0)->GetNumbers();
    // Checked first because front() on an empty vector is undefined.
    ASSERT_FALSE(widths.empty());
    // A 4 angstrom slit, for example, reads 0.4 here; left unconverted it would read 4 and fail.
    EXPECT_LT(widths.front(), 1.0) << "nanometres, not angstrom";
}
