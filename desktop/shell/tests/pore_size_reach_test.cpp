// The pore-size option forms as a user reaches them: 6573's own application object and main
// window started as main() starts them, a sample with a measured isotherm of both branches opened
// from its file, its BJH desorption options edited from the report options page, and the report
// of the saved sample drawn in the report window with the change.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QTabBar>
#include <QTest>
#include <memory>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/core/app_paths.h"
#include "desktop/core/tests/unit_choice.h"
#include "desktop/core/units.h"
#include "desktop/editors/pore_size/bjh_editor.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/report_options.h"
#include "desktop/reportdialogs/report_options_editor.h"
#include "desktop/reporttypes/pore_size/bjh_report.h"
#include "desktop/reporttypes/pore_size/tests/psd_test_support.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/shell/base_app.h"
#include "desktop/shell/main_frame.h"
#include "desktop/ui/container.h"
#include "desktop/viewer/report_frame.h"
#include "program_fixture.h"

namespace {

class PoreSizeReachTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(1400, 1000); }
    // A sample whose isotherm was generated from a known distribution (psd_test_support.h), both
    // branches, with its BJH desorption report giving the cumulative pore volume plot.
    QString WriteSample() {
        return WriteNewSample("pores.SMP", [](CGasAdsSample& sample) {
            const psdtest::SGenerated gen;
            auto* bjh = SelectReportType<CBJHBaseReportType>(sample, kCodeBjhDesorption);
            if (!bjh) return false;
            bjh->outputs = {};
            bjh->outputs[1] = 1;  // the first plot: cumulative pore volume
            bjh->plots[0].plotType = 2;
            bjh->cumulativeOrder = 0;
            if (!UseNitrogen(sample, psdtest::kDensity)) return false;
            const std::vector<double> falling = gen.Pressures(40, 2000, 15);
            std::vector<double> xs(falling.rbegin(), falling.rend()), qs;
            xs.insert(xs.end(), falling.begin() + 1, falling.end());
            for (double x : xs) qs.push_back(gen.Quantity(x));
            EXPECT_TRUE(sample.GetCollectedData()->ReplaceIsotherm(true, xs, qs));
            return true;
        });
    }
    // File > Reports of Samples on the file: the titles of the report window's pages.
    QStringList ReportPages(const QString& path) {
        CReportFrame* report = OpenSampleReport(path);
        if (!report) return {};
        const QStringList titles = PageTitles(*report);
        const QImage shot = report->grab().toImage();
        EXPECT_EQ(shot.size(), report->size());
        return titles;
    }
};

TEST_F(PoreSizeReachTest, TheBjhOptionsFormChangesWhatTheReportWindowDraws) {
    const QString path = WriteSample();
    ASSERT_FALSE(path.isEmpty());
    CBJHDesReportType names;
    names.cumulativeOrder = 0;
    const QString largest = names.GetOutputTitle(1).ToQString();
    names.cumulativeOrder = 1;
    const QString smallest = names.GetOutputTitle(1).ToQString();
    ASSERT_NE(largest, smallest);
    EXPECT_TRUE(ReportPages(path).contains(largest)) << "as saved: cumulated from the largest";

    // The sample's window, its full form, its report options page.
    CContainer* sample = nullptr;
    CContainer* child = nullptr;
    // The BJH desorption form in its own window beside the sample's.
    ASSERT_NO_FATAL_FAILURE(
        OpenOptionsForm(path, names.GetReportName().ToQString(), sample, child));
    ASSERT_EQ(child->ViewCount(), 1);
    auto* bjh = dynamic_cast<CBJHEditor*>(child->ViewAt(0));
    ASSERT_NE(bjh, nullptr);
    EXPECT_TRUE(child->Wnd()->isVisible());
    EXPECT_TRUE(child->Wnd()->windowTitle().contains(names.GetReportName().ToQString()) ||
                bjh->GetTitle().contains(names.GetReportName().ToQString()));
    const QString shots = QCoreApplication::applicationDirPath() + "/../screenshots";
    QDir().mkpath(shots);
    EXPECT_TRUE(child->Wnd()->grab().save(shots + "/bjh_options_form.png"));
    auto* fromSmallest = Control<QAbstractButton>(bjh->GetWnd(), kCtlBjhCumulation + 1);
    ASSERT_NE(fromSmallest, nullptr);
    EXPECT_TRUE(fromSmallest->isVisible());
    EXPECT_GT(fromSmallest->width(), 0);
    QTest::mouseClick(fromSmallest, Qt::LeftButton, {}, QPoint(6, fromSmallest->height() / 2));
    Pump();
    EXPECT_TRUE(sample->IsModified());

    // Saved, the report of the sample cumulates from the smallest pores.
    ASSERT_NO_FATAL_FAILURE(ClickSave(sample));
    const QStringList pages = ReportPages(path);
    EXPECT_TRUE(pages.contains(smallest)) << pages.join(" | ").toStdString();
    EXPECT_FALSE(pages.contains(largest));
    sample->Close(true);
    Pump();
}

// At the main window's first size the BJH options form lies in the main window's area with its
// Save and Close buttons in reach, and shows the pore-size range as the report lists it: in the
// analyst's length unit (the stored 17 to 3000 A as 1.7 to 300 nm).
TEST_F(PoreSizeReachTest, TheBjhOptionsFormFitsTheMainWindowAndShowsTheRangeInTheLengthUnit) {
    const CScopedUnitChoice nm(SmallLength_T::Instance(), 0);
    const CScopedUnitChoice width(BJHPoreDim_T::Instance(), 29);
    frame->resize(1000, 700);
    Pump();
    const QString path = WriteSample();
    ASSERT_FALSE(path.isEmpty());
    CBJHDesReportType names;
    CContainer* sample = nullptr;
    CContainer* child = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        OpenOptionsForm(path, names.GetReportName().ToQString(), sample, child));
    auto* bjh = dynamic_cast<CBJHEditor*>(child->ViewAt(0));
    ASSERT_NE(bjh, nullptr);
    const QRect area(QPoint(0, 0), frame->Client()->viewport()->size());
    QWidget* outer = child->Wnd()->Outer();
    EXPECT_TRUE(area.contains(outer->geometry()))
        << outer->width() << "x" << outer->height() << " at " << outer->x() << "," << outer->y()
        << " in " << area.width() << "x" << area.height();
    for (unsigned id : {unsigned{kSaveButtonId}, unsigned{kCloseButtonId}}) {
        auto* button = Control<QAbstractButton>(child->Wnd(), id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_TRUE(button->isVisible()) << id;
        const QRect inArea(button->mapTo(frame->Client()->viewport(), QPoint(0, 0)),
                           button->size());
        EXPECT_TRUE(area.contains(inArea)) << button->text().toStdString() << " out of reach";
    }
    const auto shown = [&](unsigned id) {
        auto* edit = Control<QLineEdit>(bjh->GetWnd(), id);
        return edit ? edit->text().trimmed() : QString();
    };
    EXPECT_DOUBLE_EQ(shown(kCtlBjhLow).toDouble(), 1.7) << shown(kCtlBjhLow).toStdString();
    EXPECT_DOUBLE_EQ(shown(kCtlBjhHigh).toDouble(), 300) << shown(kCtlBjhHigh).toStdString();
    auto* units = Control<QLabel>(bjh->GetWnd(), kCtlBjhLowUnits);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->text().toStdString(), "nm");
    sample->Close(true);
    Pump();
}

}  // namespace
