// The program as a new user meets it: 6573's own application object and main window started
// as main() starts them, on a fresh home, driven through its menus, forms and dialogs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaObject>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/report/report_options.h"
#include "desktop/report/report_type.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/sample.h"
#include "desktop/shell/base_app.h"
#include "desktop/shell/main_frame.h"
#include "desktop/shell/shell_container.h"
#include "desktop/shell/version_info.h"
#include "desktop/ui/container.h"
#include "desktop/ui/editor.h"
#include "program_fixture.h"

namespace {

class FirstUseTest : public ProgramTest {
protected:
    void SetUp() override { StartProgram(); }
    void TearDown() override {
        // As the program ends: its main window closes first, with its document windows.
        if (frame && frame->isVisible()) Quit();
        ProgramTest::TearDown();
    }

    // File > Exit; the close sequence closes the document windows before the main window.
    void Quit() {
        Menu(kCmdAppExit);
        for (int i = 0; i < 500 && frame->isVisible(); ++i) Pump();
        ASSERT_FALSE(frame->isVisible());
        Pump();
    }
    void Menu(int command) {
        QAction* a = frame->Action(command);
        ASSERT_NE(a, nullptr) << command;
        a->trigger();
        Pump();
    }
    std::vector<std::string> Told() {
        std::vector<std::string> told;
        for (const auto& m : m_sink->m_asked) told.push_back(m.text.ToUtf8());
        return told;
    }
};

// The window shows its whole form: every visible control of the active form and of the button
// bar lies inside the window, which lies in the main window's work area below its menu bar.
void ExpectShowsItsForm(CMainFrameBase& frame, CContainer& container, const char* when) {
    QWidget* window = container.Wnd();
    ASSERT_NE(window, nullptr) << when;
    QWidget* outer = window->parentWidget();
    ASSERT_NE(outer, nullptr) << when;
    const QRect area(QPoint(0, 0), frame.Client()->viewport()->size());
    EXPECT_TRUE(area.contains(outer->geometry())) << when << ": the window lies in the work area";
    EXPECT_GE(outer->mapToGlobal(QPoint(0, 0)).y(),
              frame.menuBar()->mapToGlobal(QPoint(0, frame.menuBar()->height())).y())
        << when << ": below the menu bar";
    Editor* view = container.GetActiveView();
    ASSERT_NE(view, nullptr) << when;
    int controls = 0;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || !w->objectName().startsWith(QLatin1String("ctl"))) continue;
        ++controls;
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        EXPECT_TRUE(window->rect().contains(r))
            << when << ": " << w->objectName().toStdString() << " at " << r.x() << "," << r.y()
            << " " << r.width() << "x" << r.height() << " outside " << window->width() << "x"
            << window->height();
    }
    EXPECT_GT(controls, 8) << when;
}

// No two controls of the button bar overlap.
void ExpectBarUncovered(CContainer& container) {
    std::vector<QWidget*> bar;
    for (unsigned id : {1474u, 1422u, 2u, 1428u}) {
        auto* w = container.Wnd()->findChild<QWidget*>(QStringLiteral("ctl%1").arg(id));
        if (w && w->isVisible()) bar.push_back(w);
    }
    ASSERT_EQ(bar.size(), 4u) << "the form list, Save, Close and Report";
    for (size_t i = 0; i < bar.size(); ++i)
        for (size_t j = i + 1; j < bar.size(); ++j)
            EXPECT_FALSE(bar[i]->geometry().intersects(bar[j]->geometry()))
                << bar[i]->objectName().toStdString() << " covers "
                << bar[j]->objectName().toStdString();
}

TEST_F(FirstUseTest, ANewSampleIsEnteredSavedAndReopened) {
    // The shipped adsorptives are the user's from the first start.
    EXPECT_TRUE(QFileInfo::exists(home.File("param/N2-77K.ADP")));

    Menu(kCmdNew);
    ASSERT_EQ(frame->OpenContainers().size(), 1u) << ::testing::PrintToString(Told());
    EXPECT_TRUE(Told().empty()) << ::testing::PrintToString(Told());
    CContainer* sample = frame->OpenContainers().front();
    QWidget* window = sample->Wnd();
    ExpectShowsItsForm(*frame, *sample, "new sample");
    ExpectBarUncovered(*sample);

    // It starts from the default sample: the shipped nitrogen and targets that run.
    auto* record = dynamic_cast<CGasAdsSample*>(StoreRecordOf(sample));
    ASSERT_NE(record, nullptr);
    auto* conditions =
        dynamic_cast<CGasAdsAnalysisCond*>(record->GetPart(kSubsetAnalysisConditions));
    ASSERT_NE(conditions, nullptr);
    std::vector<double> targets;
    uint16_t adsorption = 0;
    EXPECT_TRUE(conditions->PressureTable.ExpandTargets(targets, adsorption));
    EXPECT_EQ(targets.size(), 6u) << "0.05 to 0.30 by 0.05";
    EXPECT_TRUE(Control<QComboBox>(window, 10007)->currentText().contains(QLatin1String("itrogen")))
        << Control<QComboBox>(window, 10007)->currentText().toStdString();

    // The sample's information and mass.
    auto* id = Control<QLineEdit>(window, 1012);
    auto* mass = Control<QLineEdit>(window, 241);
    ASSERT_TRUE(id && mass);
    id->selectAll();
    QTest::keyClicks(id, QStringLiteral("Quartz sand 7"));
    QTest::keyClick(id, Qt::Key_Tab);
    mass->selectAll();
    QTest::keyClicks(mass, QStringLiteral("0.4321"));
    QTest::keyClick(mass, Qt::Key_Tab);
    // The shipped nitrogen, from the adsorptive list.
    auto* adsorptive = Control<QComboBox>(window, 10007);
    ASSERT_NE(adsorptive, nullptr);
    const int n2 = adsorptive->findText(QStringLiteral("N2"), Qt::MatchContains);
    ASSERT_GE(n2, 0) << "the list holds the shipped adsorptives";
    const QString chosen = adsorptive->itemText(n2);
    Choose(adsorptive, chosen);
    EXPECT_EQ(adsorptive->currentIndex(), 0) << "the sample's own adsorptive is now the chosen one";
    const QString description = adsorptive->currentText();
    EXPECT_TRUE(description.contains(QLatin1String("itrogen"))) << description.toStdString();

    // Save: a new sample asks where, proposing its own name.
    auto* save = Control<QAbstractButton>(window, 1422);
    ASSERT_NE(save, nullptr);
    QString proposed;
    OnNextDialog(
        [&](QWidget* dialog) {
            if (auto* name = dialog->findChild<QLineEdit*>()) proposed = name->text();
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        },
        [&] { QTest::mouseClick(save, Qt::LeftButton); });
    Pump();
    ASSERT_EQ(frame->OpenContainers().size(), 1u);
    sample = frame->OpenContainers().front();
    const QString path = sample->GetRecord()->GetFilePath();
    EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(sample->Wnd()->windowTitle().contains(QFileInfo(path).fileName()))
        << "the window is named after its file: " << sample->Wnd()->windowTitle().toStdString();
    EXPECT_FALSE(sample->IsModified());

    // Closed and opened again: what was entered is there.
    sample->Close(true);
    Pump();
    ASSERT_TRUE(frame->OpenContainers().empty());
    ASSERT_TRUE(frame->OpenFiles({path}));
    Pump();
    ASSERT_EQ(frame->OpenContainers().size(), 1u);
    sample = frame->OpenContainers().front();
    window = sample->Wnd();
    EXPECT_EQ(Control<QLineEdit>(window, 1012)->text(), QStringLiteral("Quartz sand 7"));
    EXPECT_EQ(Control<QLineEdit>(window, 241)->text(), QStringLiteral("0.4321"));
    EXPECT_EQ(Control<QComboBox>(window, 10007)->currentText(), description);
    ExpectShowsItsForm(*frame, *sample, "reopened");

    // The advanced form: its tab strip shows one tab per page, each reachable.
    auto* forms = Control<QComboBox>(window, 1474);
    ASSERT_NE(forms, nullptr);
    Choose(forms, forms->itemText(1));
    ExpectShowsItsForm(*frame, *sample, "advanced");
    auto* tabs = window->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(tabs->isVisible());
    ASSERT_GE(tabs->count(), 4) << "information, degas, conditions, adsorptive, reports";
    for (int i = 0; i < tabs->count(); ++i) {
        const QRect tab = tabs->tabRect(i);
        EXPECT_TRUE(tabs->rect().contains(tab)) << "tab " << i << " is drawn inside the strip";
        EXPECT_GT(tab.height(), 10);
        EXPECT_FALSE(tabs->tabText(i).trimmed().isEmpty()) << "tab " << i << " has its page's name";
    }
    const Editor* first = sample->GetActiveView();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tabs->count() - 1).center());
    Pump();
    EXPECT_NE(sample->GetActiveView(), first) << "another page shows";
    EXPECT_EQ(tabs->currentIndex(), tabs->count() - 1);
    ExpectShowsItsForm(*frame, *sample, "last page");
    // Back to the basic form: the window does not collapse.
    Choose(forms, forms->itemText(0));
    ExpectShowsItsForm(*frame, *sample, "basic again");

    // Quitting asks nothing about a file nobody changed.
    m_sink->m_asked.clear();
    Quit();
    EXPECT_TRUE(Told().empty()) << ::testing::PrintToString(Told());
}

TEST_F(FirstUseTest, HelpSaysWhyItCannotShowItsGuideAndAboutNamesTheBuild) {
    // No program to show the help file is set up here: the user is told which file and why.
    frame->openTarget = [](const QString&, bool) { return false; };
    Menu(kCmdHelp);
    ASSERT_EQ(Told().size(), 1u);
    EXPECT_NE(Told().front().find("6573.htm"), std::string::npos) << Told().front();
    EXPECT_NE(Told().front().find("could not be opened (no program to show"), std::string::npos)
        << Told().front();

    QString about;
    OnNextDialog(
        [&](QWidget* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) about = box->text();
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        },
        [&] { Menu(kCmdAppAbout); });
    const QString commit = ProgramVersion().commit;
    EXPECT_FALSE(commit.isEmpty());
    EXPECT_TRUE(commit == QLatin1String("unknown") ||
                QRegularExpression(QStringLiteral("^[0-9a-f]{7,40}$")).match(commit).hasMatch())
        << commit.toStdString();
    EXPECT_TRUE(about.contains(commit)) << about.toStdString();
}

// The default method measures six points up to p/p° 0.30, enough for the BET area, and a new
// sample of it says so in its report: the summary, the isotherm and the BET report are selected.
// Its isotherm here follows the BET equation with Qm 100 cm3/g STP and C 100; by hand the area
// is Qm x 6.02214e23 x 0.162e-18 / 22414 = 435.25 m2/g.
TEST_F(FirstUseTest, ANewSampleOfTheDefaultMethodReportsItsBetArea) {
    Menu(kCmdNew);
    ASSERT_EQ(frame->OpenContainers().size(), 1u) << ::testing::PrintToString(Told());
    CContainer* sample = frame->OpenContainers().front();
    auto* record = dynamic_cast<CGasAdsSample*>(StoreRecordOf(sample));
    ASSERT_NE(record, nullptr);
    auto* options = dynamic_cast<CReportOptionsBase*>(record->GetPart(kSubsetReportOptions));
    ASSERT_NE(options, nullptr);
    for (uint16_t code : {kCodeSummary, kCodeIsotherm, kCodeBet})
        EXPECT_TRUE(options->IsSelected(code)) << code;

    std::vector<double> xs, qs;
    for (double x : {0.05, 0.10, 0.15, 0.20, 0.25, 0.30}) {
        xs.push_back(x);
        qs.push_back(100 * 100 * x / ((1 - x) * (1 + 99 * x)));
    }
    ASSERT_TRUE(record->GetCollectedData()->ReplaceIsotherm(true, xs, qs));
    record->SetSampleState(kStateComplete);
    sample->SetModified(true);
    auto* save = Control<QAbstractButton>(sample->Wnd(), kSaveButtonId);
    ASSERT_NE(save, nullptr);
    OnNextDialog(
        [&](QWidget* dialog) { QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection); },
        [&] { QTest::mouseClick(save, Qt::LeftButton); });
    Pump();
    ASSERT_EQ(frame->OpenContainers().size(), 1u);
    const QString path = frame->OpenContainers().front()->GetRecord()->GetFilePath();
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();

    CReportFrame* report = OpenSampleReport(path);
    ASSERT_NE(report, nullptr);
    const QStringList pages = PageTitles(*report);
    const int bet = PageWith(pages, QStringLiteral("BET Report - Results"));
    ASSERT_GE(bet, 0) << pages.join(" | ").toStdString();
    const QStringList texts = PageTexts(*report, pages[bet]);
    bool area = false;
    for (const QString& t : texts) {
        bool ok = false;
        const double v = t.section(' ', 0, 0).toDouble(&ok);
        if (ok && std::abs(v - 435.25) < 0.5) area = true;
    }
    EXPECT_TRUE(area) << texts.join(" | ").toStdString();
}

}  // namespace
