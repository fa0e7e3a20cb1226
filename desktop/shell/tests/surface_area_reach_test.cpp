// The MP options form as a user reaches it: 6573's own application object and main window
// started as main() starts them, a sample with a measured isotherm opened from its file, its MP
// options edited from the report options page (a plot ticked in the outputs list), and the
// report of the saved sample drawn in the report window with the new page.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>
#include <QTabBar>
#include <QTest>
#include <cmath>

#include "desktop/editors/surface_area/mp_editor.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/report_options.h"
#include "desktop/reportdialogs/report_options_editor.h"
#include "desktop/reporttypes/surface_area/mp_report.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/shell/main_frame.h"
#include "desktop/ui/container.h"
#include "desktop/viewer/report_frame.h"
#include "program_fixture.h"

namespace {

class SurfaceAreaReachTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1400, 1000); }
    // A sample whose thickness plot bends once (the Harkins-Jura curve's thickness at each
    // pressure, quantity 10 per angstrom up to 4.1 A, then 3 per angstrom), with its MP table only.
    QString WriteSample() {
        QString path = home.File("micropores.SMP");
        CGasAdsSample sample(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                             kAccessExclusive);
        EXPECT_TRUE(sample.IsComplete());
        auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
        EXPECT_NE(options, nullptr);
        if (!options) return {};
        options->SelectReport(CMPMethodReportType::kCode);
        auto* mp =
            dynamic_cast<CMPMethodReportType*>(options->FindReportType(CMPMethodReportType::kCode));
        EXPECT_NE(mp, nullptr);
        if (!mp) return {};
        mp->outputs = {1, 0, 0, 0, 0, 0};
        std::vector<double> xs, qs;
        for (double t : {4.1, 5.0, 6.0}) {
            xs.push_back(std::pow(10.0, 0.034 - 13.99 / (t * t)));
            qs.push_back(t <= 4.1 ? 10 * t : 41 + 3 * (t - 4.1));
        }
        EXPECT_TRUE(sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs));
        EXPECT_NE(sample.Create(CFileSpec()), 0);
        return path;
    }
    QStringList ReportPages(const QString& path) {
        CReportFrame* report = OpenSampleReport(path);
        return report ? PageTitles(*report) : QStringList();
    }
};

TEST_F(SurfaceAreaReachTest, TheMpOptionsFormAddsAPlotToTheReportWindow) {
    const QString path = WriteSample();
    ASSERT_FALSE(path.isEmpty());
    const QString plotTitle = CMPMethodReportType::GetPlotTitle(1).ToQString();
    const QString tableTitle = CMPMethodReportType::GetPlotTitle(0).ToQString();
    QStringList pages = ReportPages(path);
    EXPECT_TRUE(pages.contains(tableTitle)) << pages.join(" | ").toStdString();
    EXPECT_FALSE(pages.contains(plotTitle));

    // The sample's window, its full form, its report options page, the MP row edited.
    CMPMethodReportType names;
    CContainer* sample = nullptr;
    QAbstractButton* edit = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        OpenReportForEditing(path, names.GetReportName().ToQString(), sample, edit));
    QWidget* window = sample->Wnd();
    QTest::mouseClick(edit, Qt::LeftButton);
    Pump();

    // The MP form in its own window beside the sample's: tick the first plot.
    ASSERT_EQ(sample->ChildCount(), 1);
    CContainer* child = sample->GetChild(0);
    ASSERT_NE(child, nullptr);
    auto* mp = dynamic_cast<CMPEditor*>(child->ViewAt(0));
    ASSERT_NE(mp, nullptr);
    EXPECT_TRUE(child->Wnd()->isVisible());
    auto* outputs = Control<QListWidget>(mp->GetWnd(), kCtlMpOutputs);
    ASSERT_NE(outputs, nullptr);
    ASSERT_EQ(outputs->count(), 5);
    EXPECT_GT(outputs->visualItemRect(outputs->item(1)).height(), 0) << "the plot row is drawn";
    outputs->setCurrentRow(1);
    outputs->item(1)->setCheckState(Qt::Checked);
    Pump();
    EXPECT_TRUE(sample->IsModified());

    // Saved, the report of the sample has the plot page too.
    auto* save = Control<QAbstractButton>(window, kSaveButtonId);
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(save, Qt::LeftButton);
    Pump();
    EXPECT_FALSE(sample->IsModified());
    pages = ReportPages(path);
    EXPECT_TRUE(pages.contains(plotTitle)) << pages.join(" | ").toStdString();
    EXPECT_TRUE(pages.contains(tableTitle));
    sample->Close(true);
    Pump();
}

}  // namespace
