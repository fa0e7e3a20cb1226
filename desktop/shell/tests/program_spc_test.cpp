// A process-control chart made the way a user makes one: the chart command of the menu, the
// chart's dialog, its "Samples..." button and the program's file-list selector, then the chart
// page drawn in a report window of the main window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QTreeWidget>
#include <algorithm>

#include "desktop/core/defaults.h"
#include "desktop/records/file_spec.h"
#include "desktop/report/report_model.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_information.h"
#include "desktop/shell/file_list_selector.h"
#include "desktop/spc/spc_manager.h"
#include "desktop/spc/spc_report_dialogs.h"
#include "desktop/spc/spc_variable.h"
#include "desktop/viewer/report_frame.h"
#include "desktop/viewer/report_item_win.h"
#include "program_fixture.h"

namespace {

class ProgramSpcTest : public ProgramTest {
protected:
    // A complete sample in the program's sample folder with its mass and user parameter 1.
    void MakeSample(const QString& name, double mass, double parameter, int64_t time) {
        CGasAdsSample s(&App().FileSubsystem()->GetFileManager(),
                        CFileSpec(CStr::FromQString(DataFolder() + '/' + name)), kAccessExclusive);
        ASSERT_TRUE(s.IsComplete());
        auto* info = dynamic_cast<CGasAdsSmpInfo*>(s.GetPart(kSubsetSampleInformation));
        ASSERT_NE(info, nullptr);
        info->Mass.SampleMass = mass;
        info->UserParameters.At(0).Unused = 0;
        info->UserParameters.At(0).Value = parameter;
        s.SetStartTime(time);
        s.SetSampleState(kStateComplete);
        ASSERT_NE(s.Create(CFileSpec()), 0);
    }
    QString DataFolder() {
        return App().FileSubsystem()->GetDirectoryInfo(1).GetBrowseLocation().ToQString();
    }
    // Runs `act` on the next visible window that `is` picks while `open` runs (the form dialogs
    // are not always the active modal widget offscreen).
    void OnNextWindow(const std::function<bool(QWidget*)>& is,
                      const std::function<void(QWidget*)>& act, const std::function<void()>& open) {
        auto done = std::make_shared<bool>(false);
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, is, act, done] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (*done || !w->isVisible() || !is(w)) continue;
                *done = true;
                timer->stop();
                timer->deleteLater();
                act(w);
                return;
            }
        });
        timer->start(20);
        open();
        Pump();
        if (!*done) {
            timer->stop();
            delete timer;
        }
        EXPECT_TRUE(*done) << "the window never opened";
    }
    static bool IsChartDialog(QWidget* w) {
        return w->findChild<QWidget*>(QStringLiteral("ctl%1").arg(kCtlSPCAxisVariable)) != nullptr;
    }
    static bool IsSelector(QWidget* w) {
        return dynamic_cast<CFileListSelectorForm*>(w) != nullptr;
    }
    static QWidget* Control(QWidget* dialog, int id) {
        return dialog->findChild<QWidget*>(QStringLiteral("ctl%1").arg(id));
    }
    // The texts the tables of every report window draw.
    QStringList DrawnTableTexts() {
        QStringList texts;
        for (QWidget* w : frame->ReportFrames()) {
            for (QWidget* child : w->findChildren<QWidget*>())
                if (auto* table = dynamic_cast<CReportTableWin*>(child)) {
                    // The table lies below the chart: painted as it is when scrolled to.
                    table->grab();
                    for (const QString& t : table->DrawnTexts()) texts << t.trimmed();
                }
        }
        return texts;
    }
};

TEST_F(ProgramSpcTest, ARegressionChartFromTheMenuThroughTheSampleChooserIsDrawn) {
    StartProgram();
    ASSERT_NE(GetSPCManager(), nullptr);
    // The variables the administrator offers: the sample mass and user parameter 1.
    GetSPCManager()->GetList()->AddVariable(CGasLibSPCVariable(kSPCSampleMass, 760, 0));
    GetSPCManager()->GetList()->AddVariable(CGasLibSPCVariable(143, 760, 0));
    // Mass (g) against parameter: (1, 3), (2, 5), (3, 7) lie on y = 2x + 1 (by hand: slope 2,
    // intercept 1, correlation 1). A fourth sample stays out of the choice.
    MakeSample("s1.SMP", 1, 3, 1700000100);
    MakeSample("s2.SMP", 2, 5, 1700000200);
    MakeSample("s3.SMP", 3, 7, 1700000300);
    MakeSample("s4.SMP", 10, 100, 1700000400);
    // The program's grid defaults: major lines across the x axis, dashed (mode 2).
    SGridDefaults grid;
    grid.horz[0] = true;
    grid.majorStyle = CDefaults::kGridStyle1;
    App().Defaults()->SetGrid(grid);

    QString selectorTitle;
    bool checkShown = false;
    const auto chooseThree = [&](QWidget* dialog) {
        auto* form = dynamic_cast<CFileListSelectorForm*>(dialog);
        ASSERT_NE(form, nullptr) << "the sample chooser is the program's file-list selector";
        selectorTitle = form->windowTitle();
        checkShown = form->CheckBox()->isVisible() && !form->CheckBox()->isChecked();
        form->List()->clearSelection();
        for (int i = 0; i < form->List()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = form->List()->topLevelItem(i);
            item->setSelected(item->text(0) != QStringLiteral("s4.SMP"));
        }
        form->AddButton()->click();
        form->ActionButton()->click();
    };
    const auto chartDialog = [&](QWidget* dialog) {
        auto* x = dynamic_cast<QComboBox*>(Control(dialog, kCtlSPCAxisVariable));
        auto* y = dynamic_cast<QComboBox*>(Control(dialog, kCtlSPCAxisVariable + 1));
        ASSERT_TRUE(x && y);
        x->setCurrentIndex(1);
        y->setCurrentIndex(2);
        auto* samples = dynamic_cast<QAbstractButton*>(Control(dialog, kCtlSPCChooseSamples));
        ASSERT_NE(samples, nullptr);
        OnNextWindow(IsSelector, chooseThree, [&] { samples->click(); });
        dynamic_cast<QAbstractButton*>(Control(dialog, 1))->click();
        if (dialog->isVisible()) dynamic_cast<QAbstractButton*>(Control(dialog, 2))->click();
    };
    OnNextWindow(IsChartDialog, chartDialog, [&] { frame->OnCommand(kCmdSPCRegressionChart); });
    EXPECT_TRUE(selectorTitle.contains(QStringLiteral("Regression")))
        << selectorTitle.toStdString();
    EXPECT_TRUE(checkShown) << "the use-all box is offered, unticked for a new report";

    // The run goes one sample per idle step; the chart page then opens on the screen.
    QTRY_VERIFY_WITH_TIMEOUT(!frame->ReportFrames().empty(), 20000);
    auto* report = dynamic_cast<CReportFrame*>(frame->ReportFrames().front());
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->windowTitle().contains(QStringLiteral("Regression")))
        << report->windowTitle().toStdString();
    EXPECT_GT(report->width(), 200);
    const CReportTypeData* page = report->GetModel()->GetSection(0);
    const CReportGraphData* chart = nullptr;
    for (size_t i = 0; i < page->GetItemCount() && !chart; ++i)
        chart = dynamic_cast<const CReportGraphData*>(page->GetItem(i));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->FindAxis(1)->m_furtherBytes[0], 2) << "x axis: the default major grid";
    EXPECT_EQ(chart->FindAxis(2)->m_furtherBytes[0], 0) << "y axis: none by default";
    const QStringList drawn = DrawnTableTexts();
    for (const char* expected :
         {"Slope: 2", "Intercept: 1", "Correlation coefficient: 1", "Points: 3"})
        EXPECT_TRUE(drawn.contains(QString::fromUtf8(expected)))
            << expected << " not in: " << drawn.join('|').toStdString();
}

TEST_F(ProgramSpcTest, UseAllSamplesTickedInTheChooserChartsEveryCompleteSample) {
    StartProgram();
    GetSPCManager()->GetList()->AddVariable(CGasLibSPCVariable(kSPCSampleMass, 760, 0));
    GetSPCManager()->GetList()->AddVariable(CGasLibSPCVariable(143, 760, 0));
    // (1, 1), (2, 3), (4, 7): y = 2x - 1, slope 2, intercept -1, three points.
    MakeSample("a.SMP", 1, 1, 1700000100);
    MakeSample("b.SMP", 2, 3, 1700000200);
    MakeSample("c.SMP", 4, 7, 1700000300);
    bool listsOff = false;
    const auto tickAll = [&](QWidget* dialog) {
        auto* form = dynamic_cast<CFileListSelectorForm*>(dialog);
        ASSERT_NE(form, nullptr);
        form->CheckBox()->click();
        listsOff = !form->List()->isEnabled() && !form->AddButton()->isEnabled();
        form->ActionButton()->click();
    };
    const auto chartDialog = [&](QWidget* dialog) {
        dynamic_cast<QComboBox*>(Control(dialog, kCtlSPCAxisVariable))->setCurrentIndex(1);
        dynamic_cast<QComboBox*>(Control(dialog, kCtlSPCAxisVariable + 1))->setCurrentIndex(2);
        OnNextWindow(IsSelector, tickAll, [&] {
            dynamic_cast<QAbstractButton*>(Control(dialog, kCtlSPCChooseSamples))->click();
        });
        dynamic_cast<QAbstractButton*>(Control(dialog, 1))->click();
        if (dialog->isVisible()) dynamic_cast<QAbstractButton*>(Control(dialog, 2))->click();
    };
    OnNextWindow(IsChartDialog, chartDialog, [&] { frame->OnCommand(kCmdSPCRegressionChart); });
    EXPECT_TRUE(listsOff) << "ticked, the box switches the lists off";
    QTRY_VERIFY_WITH_TIMEOUT(!frame->ReportFrames().empty(), 20000);
    const QStringList drawn = DrawnTableTexts();
    EXPECT_TRUE(drawn.contains(QStringLiteral("Intercept: -1"))) << drawn.join('|').toStdString();
    EXPECT_TRUE(drawn.contains(QStringLiteral("Points: 3")));
}

}  // namespace
