// The isotherm options form as a user reaches it: 6573's own application object and main window
// started as main() starts them, a sample with a measured isotherm opened from its file, its
// isotherm report options edited from the report options page (the logarithmic plot switched on
// in the form beside the sample's window), and the report of the saved sample drawn in the report
// window with the new page.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTest>

#include "desktop/editors/isotherm/isotherm_editor.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/report_options.h"
#include "desktop/reportdialogs/report_options_editor.h"
#include "desktop/reporttypes/isotherm/isotherm_report.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/shell/main_frame.h"
#include "desktop/ui/container.h"
#include "desktop/ui/program_icons.h"
#include "desktop/viewer/report_frame.h"
#include "program_fixture.h"

namespace {

class IsothermReachTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1400, 1000); }
    // A sample whose isotherm follows the BET equation with Qm 100 cm3/g STP and C 100; its
    // isotherm report draws the table and the linear plot only.
    QString WriteSample() {
        return WriteNewSample("iso.SMP", [](CGasAdsSample& sample) {
            auto* iso = SelectReportType<CIsothermReportType>(sample, kCodeIsotherm);
            if (!iso) return false;
            iso->reportOutputs = {1, 1, 0, 0, 0, 0};
            std::vector<double> xs, qs;
            for (double x : {0.05, 0.10, 0.20, 0.30, 0.50, 0.70, 0.90}) {
                xs.push_back(x);
                qs.push_back(100 * 100 * x / ((1 - x) * (1 + (100 - 1) * x)));
            }
            EXPECT_TRUE(sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs));
            return true;
        });
    }
};

TEST_F(IsothermReachTest, TheIsothermOptionsFormChangesWhatTheReportWindowDraws) {
    const QString path = WriteSample();
    ASSERT_FALSE(path.isEmpty());
    CIsothermReportType names;
    const QString logPlot = CStr::CStrFromResource(kTxtIsoPlotLogRel).ToQString();
    const QString linearPlot = CStr::CStrFromResource(kTxtIsoPlotLinearRel).ToQString();
    ASSERT_NE(logPlot, linearPlot);
    const QStringList asSaved = ReportPages(path);
    EXPECT_TRUE(asSaved.contains(linearPlot)) << asSaved.join(" | ").toStdString();
    EXPECT_FALSE(asSaved.contains(logPlot));

    CContainer* sample = nullptr;
    CContainer* child = nullptr;
    // The isotherm form in its own window beside the sample's, titled after the report.
    ASSERT_NO_FATAL_FAILURE(
        OpenOptionsForm(path, names.GetReportName().ToQString(), sample, child));
    ASSERT_EQ(child->ViewCount(), 1);
    auto* form = dynamic_cast<IsothermEditor*>(child->ViewAt(0));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(child->Wnd()->isVisible());
    EXPECT_TRUE(form->GetTitle().contains(names.GetReportName().ToQString()));
    EXPECT_GT(form->GetWnd()->width(), 200);
    auto* log = Control<QAbstractButton>(form->GetWnd(), kCtlIsoLog);
    auto* logOptions = Control<QAbstractButton>(form->GetWnd(), kCtlIsoPlotButton + 1);
    ASSERT_TRUE(log && logOptions);
    EXPECT_TRUE(log->isVisible());
    EXPECT_FALSE(log->text().isEmpty());
    EXPECT_FALSE(logOptions->isEnabled()) << "the options of a plot not drawn";
    QTest::mouseClick(log, Qt::LeftButton, {}, QPoint(6, log->height() / 2));
    Pump();
    EXPECT_TRUE(log->isChecked());
    EXPECT_TRUE(logOptions->isEnabled());
    EXPECT_TRUE(sample->IsModified());

    // Saved, the report of the sample has the logarithmic plot too.
    ASSERT_NO_FATAL_FAILURE(ClickSave(sample));
    const QStringList pages = ReportPages(path);
    EXPECT_TRUE(pages.contains(logPlot)) << pages.join(" | ").toStdString();
    EXPECT_TRUE(pages.contains(linearPlot));
    sample->Close(true);
    Pump();
}

// The sample's window shows the icon of the program's own family group; the options form opens
// beside the sample's window, follows it when the sample's window moves and keeps the place the
// user gives it.
TEST_F(IsothermReachTest, TheOptionsFormOpensBesideTheSampleWindowAndFollowsIt) {
    const QString path = WriteSample();
    ASSERT_FALSE(path.isEmpty());
    CIsothermReportType names;
    CContainer* sample = nullptr;
    QAbstractButton* edit = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        OpenReportForEditing(path, names.GetReportName().ToQString(), sample, edit));
    auto* parent = qobject_cast<QMdiSubWindow*>(sample->Wnd()->Outer());
    ASSERT_NE(parent, nullptr) << "the sample's window lies in the main window";
    EXPECT_EQ(sample->IconId(), kIconFamilyKind2) << "a file of this program's family";
    EXPECT_EQ(parent->windowIcon().pixmap(32).toImage(),
              ProgramIcon(kIconFamilyKind2).pixmap(32).toImage());
    parent->move(300, 120);
    Pump();
    QTest::mouseClick(edit, Qt::LeftButton);
    Pump();
    ASSERT_EQ(sample->ChildCount(), 1);
    QWidget* child = sample->GetChild(0)->Wnd()->Outer();
    EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(child->pos(), parent->pos() + QPoint(-50, 20));

    // The sample's window moves (as a drag of its title bar moves it): the form goes with it.
    parent->move(340, 150);
    Pump();
    EXPECT_EQ(child->pos(), QPoint(290, 170));

    // Put elsewhere by the user, the form keeps that place against the sample's window.
    child->move(child->pos() + QPoint(0, 100));
    Pump();
    parent->move(parent->pos() + QPoint(10, 10));
    Pump();
    EXPECT_EQ(child->pos(), parent->pos() + QPoint(-50, 120));
    sample->GetChild(0)->SetModified(false);
    sample->SetModified(false);
    sample->Close(true);
    Pump();
}

}  // namespace
