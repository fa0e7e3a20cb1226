// The status window and the start dialog on the widgets, and a whole run: the unit's menu in a
// main window, its start command, a sample file chosen for a port, the program on the simulated
// unit over the pseudo-terminal, the sample marked at the end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/prep/flowgas/brennix_start.h"
#include "desktop/prep/flowgas/brennix_status.h"
#include "desktop/prep/flowgas/tests/brennix_test_support.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/editors/degas_cond_editor.h"
#include "desktop/sample/sample_id_control.h"
#include "platform/desktop/windows.h"

namespace {

// Runs `act` on the next modal dialog of type T once it shows.
template <class T>
void OnNextDialog(std::function<void(T&)> act) {
    QTimer::singleShot(0, [act] {
        auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            ADD_FAILURE() << "no dialog";
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
            return;
        }
        act(*dialog);
    });
}

class BrennixWindowsTest : public BrennixFixture {
protected:
    void SetUp() override {
        BrennixFixture::SetUp();
        main = std::make_unique<CMdiMainWindow>();
        main->setMenuBar(menuBar.release());
        host.menuBar = main->menuBar();
        host.mainWindow = main.get();
        main->show();
    }
    void TearDown() override {
        SetBrennixSampleChooser(nullptr);
        chain.reset();
        main.reset();
        BrennixFixture::TearDown();
    }
    QAction* UnitCommand(int unit, int offset) {
        QMenu* sub = chain->GetPopupMenu()->actions().at(unit)->menu();
        emit sub->aboutToShow();
        return sub->actions().at(offset);
    }
    void ChooseFiles(std::vector<CFileSpec> files) {
        SetBrennixSampleChooser([files](QWidget*, int, bool, std::vector<CFileSpec>& chosen) {
            chosen = files;
            return true;
        });
    }

    std::unique_ptr<CMdiMainWindow> main;
};

TEST_F(BrennixWindowsTest, AWholeRunFromTheStartCommandToTheFinishedSample) {
    StartChain();
    Run(8000);
    const CFileSpec fileSpec = MakeSample("run.smp", kStateNoData, {{80, 20, 1}, {100, 20, 1}});
    QAction* start = UnitCommand(0, 1);
    ASSERT_TRUE(start->isEnabled());
    ChooseFiles({fileSpec});
    OnNextDialog<CBrennixStart>([](CBrennixStart& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Start degas: unit on COM3, number 100"));
        EXPECT_FALSE(d.OkButton()->isEnabled());
        qobject_cast<QPushButton*>(d.Control(2, kCtlBxStartSelect))->click();
        EXPECT_TRUE(d.IsSelected(2));
        EXPECT_TRUE(d.OkButton()->isEnabled());
        d.OkButton()->click();
    });
    start->trigger();
    CBrennix& unit = Unit(0);
    ASSERT_NE(unit.Samples().GetSample(2), nullptr);
    EXPECT_EQ(unit.GetRunState(2), CBrennix::kProgramSent);
    EXPECT_EQ(StoredState(fileSpec), kStatePrepTaken);
    // The status window opened with the start command and shows the sample.
    CShowBrennixStatusFrame* window = unit.GetStatusWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->View()->SampleText(2).endsWith(QStringLiteral("run.smp")));
    EXPECT_TRUE(window->View()->Button(kCtlBxSkip + 2)->isEnabled());
    EXPECT_FALSE(window->View()->Button(kCtlBxSkip + 1)->isEnabled());
    Run(6000);
    EXPECT_EQ(units.Unit(0)->CommandCount("DEG2"), 1);
    EXPECT_EQ(unit.GetRunState(2), CBrennix::kNoStart);  // taken
    EXPECT_TRUE(
        window->View()->Text(kCtlBxStatus + 2)->text().startsWith(QStringLiteral("Step 1 of 2")))
        << window->View()->Text(kCtlBxStatus + 2)->text().toStdString();
    // Ramp, soak, the second step and the cool-down take some minutes of the model clock.
    for (int i = 0; i < 30 && unit.Samples().GetSample(2) != nullptr; ++i) Run(30000);
    EXPECT_EQ(unit.Samples().GetSample(2), nullptr);
    EXPECT_EQ(StoredState(fileSpec), kStatePrepDone);
    const auto log = StoredLog(fileSpec);
    int steps = 0, finished = 0;
    for (const std::string& e : log) {
        steps += e.rfind("Degas step", 0) == 0;
        finished += e == "Degas finished";
    }
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(window->View()->SampleText(2).isEmpty());
}

TEST_F(BrennixWindowsTest, APortsConditionsAreChosenInItsEditorAndGoWithTheRun) {
    StartChain();
    Run(8000);
    const CFileSpec fileSpec = MakeSample("cond.smp", kStateNoData, {{80, 20, 1}});
    // A degas program file of three steps the user picks for the port.
    const std::string slow = dir.File("data/slow.DEG");
    {
        CDegasCond file(GetProgramFileManager(), CFileSpec(rtest::S(slow)), kAccessExclusive);
        ASSERT_TRUE(file.IsOpen());
        file.Description = CStr(u"Slow bake");
        file.DegasType = kDegasFlowing;
        file.DegasTable->Clear();
        for (int i = 0; i < 3; ++i) {
            CDegasTableEntry e;
            e.SoakTemp = 90 + 30 * i;
            e.BXRampRate = e.HLRampRate = e.MantleRampRate = 10;
            e.StepSoakTime = 1;
            file.DegasTable->Insert(e, file.DegasTable->GetCount());
        }
        ASSERT_NE(file.Create(CFileSpec()), 0);
    }
    ChooseFiles({fileSpec});
    QString before, chosen;
    bool offUntilChosen = false, onOnceChosen = false;
    OnNextDialog<CBrennixStart>([&](CBrennixStart& d) {
        auto* combo = qobject_cast<QComboBox*>(d.Control(2, kCtlBxStartConditions));
        ASSERT_NE(combo, nullptr) << "the port's conditions are the novice editor's file choice";
        ASSERT_NE(d.ConditionsEditor(2), nullptr);
        offUntilChosen = !combo->isEnabled();
        qobject_cast<QPushButton*>(d.Control(2, kCtlBxStartSelect))->click();
        onOnceChosen = combo->isEnabled();
        before = combo->currentText();
        EXPECT_TRUE(d.ConditionsEditor(2)->OnFileChosen(QString::fromStdString(slow)));
        chosen = combo->currentText();
        d.OkButton()->click();
    });
    UnitCommand(0, 1)->trigger();
    EXPECT_TRUE(offUntilChosen);
    EXPECT_TRUE(onOnceChosen);
    EXPECT_NE(before, QStringLiteral("Slow bake"));
    EXPECT_EQ(chosen, QStringLiteral("Slow bake")) << "the editor shows the chosen program";
    // The sample took the chosen program with the run.
    CGasAdsSample sample(GetProgramFileManager(), fileSpec, kAccessSharedRead);
    auto* cond = dynamic_cast<CDegasCond*>(sample.GetPart(kSubsetDegasConditions));
    ASSERT_NE(cond, nullptr);
    EXPECT_EQ(cond->Description.ToUtf8(), "Slow bake");
    EXPECT_EQ(cond->DegasTable->GetCount(), 3);
}

TEST_F(BrennixWindowsTest, ARunSurvivesARestartOfTheProgram) {
    StartChain();
    Run(8000);
    const CFileSpec fileSpec = MakeSample("keep.smp", kStateNoData, {{90, 20, 3}});
    ChooseFiles({fileSpec});
    OnNextDialog<CBrennixStart>([](CBrennixStart& d) {
        d.OnSelectSamples(4);
        d.OkButton()->click();
    });
    UnitCommand(0, 1)->trigger();
    Run(60000);  // ramping
    ASSERT_NE(Unit(0).Samples().GetSample(4), nullptr);
    // The program ends and starts again while the unit goes on with the program.
    chain.reset();
    QApplication::processEvents();
    StartChain();
    auto record = Unit(0).Samples().GetSample(4);
    ASSERT_NE(record, nullptr);
    CFileSpec held;
    record->GetFileSpec(held);
    EXPECT_EQ(held.GetFullPath(), fileSpec.GetFullPath());
    // Identified, the unit with a run on record shows its status window by itself.
    Run(5000);
    ASSERT_NE(Unit(0).GetStatusWindow(), nullptr);
    EXPECT_TRUE(
        Unit(0).GetStatusWindow()->View()->SampleText(4).endsWith(QStringLiteral("keep.smp")));
    for (int i = 0; i < 30 && Unit(0).Samples().GetSample(4) != nullptr; ++i) Run(30000);
    EXPECT_EQ(Unit(0).Samples().GetSample(4), nullptr);
    EXPECT_EQ(StoredState(fileSpec), kStatePrepDone);
    EXPECT_EQ(units.Unit(0)->CommandCount("DEG4"), 1);  // not sent again after the restart
}

TEST_F(BrennixWindowsTest, StartDialogAssignsFilesToFreePortsAndCancelLeavesTheRunStates) {
    StartChain();
    Run(8000);
    CBrennix& unit = Unit(0);
    const CFileSpec busy = MakeSample("busy.smp", kStateNoData, {{80, 20, 1}});
    auto running = std::make_shared<CBrennixSampleGas>();
    ASSERT_TRUE(running->AttachSample(busy));
    unit.Samples().SetSample(1, running);
    std::vector<CFileSpec> three;
    for (const char* n : {"a.smp", "b.smp", "c.smp"})
        three.push_back(MakeSample(n, kStateNoData, {{80, 20, 1}}));
    ChooseFiles(three);
    OnNextDialog<CBrennixStart>([&](CBrennixStart& d) {
        EXPECT_FALSE(d.Control(1, kCtlBxStartSelect)->isEnabled());
        EXPECT_TRUE(
            qobject_cast<QLabel*>(d.Control(1, kCtlBxStartPath))->text().endsWith("busy.smp"));
        d.OnSelectSamples(0);
        for (int p : {0, 2, 3}) EXPECT_TRUE(d.IsSelected(p)) << p;
        for (int p : {1, 4, 5}) EXPECT_FALSE(d.IsSelected(p)) << p;
        EXPECT_TRUE(qobject_cast<QLabel*>(d.Control(3, kCtlBxStartPath))->text().endsWith("c.smp"));
        for (int p : {0, 2}) d.OnClearPort(p);
        EXPECT_TRUE(d.OkButton()->isEnabled());
        d.OnClearPort(3);  // the last one selected: OK goes grey
        EXPECT_FALSE(d.OkButton()->isEnabled());
        EXPECT_TRUE(qobject_cast<QLabel*>(d.Control(3, kCtlBxStartPath))->text().isEmpty());
        // Six files with one port busy: a note with the five free ports, nothing assigned.
        std::vector<CFileSpec> six(6, three[0]);
        SetBrennixSampleChooser([six](QWidget*, int, bool, std::vector<CFileSpec>& chosen) {
            chosen = six;
            return true;
        });
        d.OnSelectSamples(0);
        for (int p = 0; p < 6; ++p) EXPECT_FALSE(d.IsSelected(p));
        d.reject();
    });
    unit.OnStartDegas();
    EXPECT_EQ(Shown("Only 5 ports are free"), 1);
    for (int p = 0; p < 6; ++p) EXPECT_EQ(unit.GetRunState(p), CBrennix::kNoStart) << p;
    EXPECT_EQ(unit.Samples().GetSample(1), running);
    EXPECT_EQ(unit.Samples().GetSample(0), nullptr);
    EXPECT_EQ(units.Unit(0)->CommandCount("DEG"), 0);
}

TEST_F(BrennixWindowsTest, StatusWindowButtonsSetPointDialogAndSize) {
    StartChain();
    Run(8000);
    CBrennix& unit = Unit(1);
    UnitCommand(1, 0)->trigger();
    CShowBrennixStatusFrame* window = unit.GetStatusWindow();
    ASSERT_NE(window, nullptr);
    CShowBrennixStatusDlg& view = *window->View();
    // No sample: skip and cancel grey, valve and set point available.
    EXPECT_FALSE(view.Button(kCtlBxSkip + 0)->isEnabled());
    EXPECT_FALSE(view.Button(kCtlBxCancel + 0)->isEnabled());
    EXPECT_TRUE(view.Button(kCtlBxValve + 0)->isEnabled());
    EXPECT_TRUE(view.Button(kCtlBxTemperature + 0)->isEnabled());
    // The valve button opens the valve on the unit.
    view.Button(kCtlBxValve + 3)->click();
    Run(3000);
    EXPECT_TRUE(units.Unit(1)->Port(3).valveOpen);
    EXPECT_EQ(view.Text(kCtlBxValveText + 3)->text(), QStringLiteral("Open"));
    EXPECT_EQ(view.Button(kCtlBxValve + 3)->text(), QStringLiteral("Close valve"));
    // The set-point dialog starts at the reported set point clamped to 20..450.
    struct SCase {
        uint16_t reported;
        double shownC;
    };
    for (const SCase& c : {SCase{0, 20}, SCase{500, 450}}) {
        view.SetSetPoint(4, c.reported);
        OnNextDialog<CBrennixTempDlg>([&c](CBrennixTempDlg& d) {
            EXPECT_EQ(d.Edit()->text(), DHLTempTarget(c.shownC).FormatEdit().ToQString());
            d.reject();
        });
        view.Button(kCtlBxTemperature + 4)->click();
    }
    // What cannot be read, or lies outside the limits, keeps the dialog open and is said, with
    // the limits (20 to 450 C) in the unit the field is typed in.
    struct SUnitCase {
        int16_t unit;
        const char* limits;
    };
    const int16_t unitBefore = CBaseUnits::Instance().GetSelectedUnit(AbsTemp_T::Instance());
    for (const SUnitCase& u :
         {SUnitCase{53, "from 20 to 450 "}, SUnitCase{54, "from 293 to 723 K"}}) {
        SCOPED_TRACE(u.limits);
        CBaseUnits::Instance().SetUnit(AbsTemp_T::Instance(), u.unit);
        OnNextDialog<CBrennixTempDlg>([this, &u](CBrennixTempDlg& d) {
            for (const char* typed : {"99999", "abc", "10"}) {
                SCOPED_TRACE(typed);
                const int before = Shown(u.limits);
                d.Edit()->setText(QString::fromLatin1(typed));
                d.accept();
                EXPECT_TRUE(d.isVisible());
                EXPECT_EQ(Shown(u.limits), before + 1)
                    << (sink->m_asked.empty() ? std::string() : sink->m_asked.back().text.ToUtf8());
            }
            d.reject();
        });
        view.Button(kCtlBxTemperature + 4)->click();
    }
    CBaseUnits::Instance().SetUnit(AbsTemp_T::Instance(), unitBefore);
    OnNextDialog<CBrennixTempDlg>([](CBrennixTempDlg& d) {
        d.Edit()->setText(DHLTempTarget(180).FormatEdit().ToQString());
        d.accept();
    });
    view.Button(kCtlBxTemperature + 4)->click();
    Run(3000);
    EXPECT_EQ(units.Unit(1)->CommandCount("TMP4180"), 1);
    EXPECT_EQ(units.Unit(1)->Port(4).setPoint, 180);
    // Made smaller, the window keeps its view at 763 x 595 at least and scrolls it: the last
    // port's Cancel button is reached by the scroll bars.
    window->OnResize(300, 200);
    QApplication::processEvents();
    EXPECT_GE(view.Widget()->width(), 763);
    EXPECT_GE(view.Widget()->height(), 595);
    auto* scroll = window->Wnd()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->size(), QSize(300, 200));
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    scroll->ensureWidgetVisible(view.Button(kCtlBxCancel + 5));
    const QRect cancel(view.Button(kCtlBxCancel + 5)->mapTo(scroll->viewport(), QPoint(0, 0)),
                       view.Button(kCtlBxCancel + 5)->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(cancel));
    window->OnResize(900, 700);
    QApplication::processEvents();
    EXPECT_EQ(view.Widget()->size(), QSize(900, 700));
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    // Switching the temperature unit re-labels the readings without a new status.
    const QString before = view.Text(kCtlBxReading + 0)->text();
    const int16_t old = CBaseUnits::Instance().GetSelectedUnit(AbsTemp_T::Instance());
    CBaseUnits::Instance().SetUnit(AbsTemp_T::Instance(), old == 54 ? 53 : 54);
    EXPECT_NE(view.Text(kCtlBxReading + 0)->text(), before);
    CBaseUnits::Instance().SetUnit(AbsTemp_T::Instance(), old);
    EXPECT_EQ(view.Text(kCtlBxReading + 0)->text(), before);
    // The same command again brings the one window to the front.
    UnitCommand(1, 0)->trigger();
    EXPECT_EQ(unit.GetStatusWindow(), window);
}

// The status window made smaller than its view (its frame resized as the user drags it) shows
// scroll bars, and scrolling brings the last port's valve state, Skip and Cancel into sight.
TEST_F(BrennixWindowsTest, AStatusWindowMadeSmallScrollsToEveryPort) {
    StartChain();
    Run(8000);
    CBrennix& unit = Unit(1);
    UnitCommand(1, 0)->trigger();
    CShowBrennixStatusFrame* window = unit.GetStatusWindow();
    ASSERT_NE(window, nullptr);
    CShowBrennixStatusDlg& view = *window->View();
    view.SetSampleName(5, CStr(u"/data/last port.smp"));
    window->Wnd()->Outer()->resize(420, 300);
    QApplication::processEvents();
    auto* scroll = window->Wnd()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_LT(scroll->viewport()->height(), view.Widget()->height());
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    for (int id : {kCtlBxValveText + 5, kCtlBxSkip + 5, kCtlBxCancel + 5}) {
        SCOPED_TRACE(id);
        QWidget* w = id == kCtlBxValveText + 5 ? static_cast<QWidget*>(view.Text(id))
                                               : static_cast<QWidget*>(view.Button(id));
        ASSERT_NE(w, nullptr);
        scroll->ensureWidgetVisible(w);
        QApplication::processEvents();
        const QRect shown(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
            << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    }
}

// At its least size the status window shows every port's columns side by side: a long sample
// path is cut to fit its column (keeping the file name), the port's state is shown whole, and
// nothing in a row is drawn over anything else.
TEST_F(BrennixWindowsTest, StatusWindowAtItsLeastSizeKeepsEachPortsColumnsReadable) {
    StartChain();
    Run(8000);
    CBrennix& unit = Unit(0);
    UnitCommand(0, 0)->trigger();
    CShowBrennixStatusFrame* window = unit.GetStatusWindow();
    ASSERT_NE(window, nullptr);
    CShowBrennixStatusDlg& view = *window->View();
    const CFileSpec deep(rtest::S(dir.File(
        "data/a folder with a long name/and another one below it/quartz wool batch 17.smp")));
    const CStr path = deep.GetCompactPath(CBrennix::kCompactPath);
    const QString state =
        QStringLiteral("Step 2 of 3: soak at 300 \u00b0C for 120 minutes, ramp 10 \u00b0C/min");
    for (int port = 0; port < 6; ++port) {
        view.SetSampleName(port, path);
        view.SetStatusText(port, CStr::FromQString(state));
        view.SetValve(port, port % 2 == 0);
    }
    window->OnResize(CShowBrennixStatusFrame::kMinViewWidth,
                     CShowBrennixStatusFrame::kMinViewHeight);
    QApplication::processEvents();
    view.Widget()->grab();  // laid out and drawn as on the screen
    for (int port = 0; port < 6; ++port) {
        SCOPED_TRACE(port);
        QLabel* sample = view.Text(kCtlBxSample + port);
        QLabel* status = view.Text(kCtlBxStatus + port);
        ASSERT_TRUE(sample && status);
        EXPECT_EQ(view.SampleText(port), path.ToQString());
        EXPECT_LE(sample->fontMetrics().horizontalAdvance(sample->text()),
                  sample->contentsRect().width())
            << sample->text().toStdString();
        EXPECT_TRUE(sample->text().endsWith(QStringLiteral("quartz wool batch 17.smp")))
            << sample->text().toStdString();
        EXPECT_EQ(sample->toolTip(), path.ToQString());
        EXPECT_EQ(status->text(), state);
        EXPECT_LE(status->heightForWidth(status->contentsRect().width()),
                  status->contentsRect().height())
            << "the state is shown whole";
        // The row's controls lie side by side.
        std::vector<QWidget*> row = {sample, status, view.Text(kCtlBxReading + port),
                                     view.Text(kCtlBxValveText + port)};
        for (int base : {kCtlBxValve, kCtlBxTemperature, kCtlBxSkip, kCtlBxCancel})
            row.push_back(view.Button(base + port));
        for (size_t a = 0; a < row.size(); ++a) {
            ASSERT_NE(row[a], nullptr) << a;
            EXPECT_TRUE(view.Widget()->rect().contains(row[a]->geometry())) << a;
            for (size_t b = a + 1; b < row.size(); ++b)
                EXPECT_FALSE(row[a]->geometry().intersects(row[b]->geometry())) << a << " " << b;
        }
    }
}

// Samples... starts in the sample folder with a new sample file's name proposed.
TEST_F(BrennixWindowsTest, SamplesStartsInTheSampleFolderWithANewSampleName) {
    StartChain();
    Run(8000);
    CBrennix& unit = Unit(0);
    SetBrennixSampleChooser(nullptr);
    QString folder, proposed;
    bool seen = false;
    OnNextDialog<CBrennixStart>([&](CBrennixStart& d) {
        OnNextDialog<QFileDialog>([&](QFileDialog& f) {
            seen = true;
            folder = f.directory().absolutePath();
            proposed = f.selectedFiles().value(0);
            f.reject();
        });
        d.OnSelectSamples(0);
        d.reject();
    });
    unit.OnStartDegas();
    ASSERT_TRUE(seen) << "Samples... shows the file selection";
    EXPECT_EQ(QDir(folder).canonicalPath(), QDir(SampleDataFolder().ToQString()).canonicalPath());
    EXPECT_FALSE(SampleDataFolder().IsEmpty());
    EXPECT_EQ(QFileInfo(proposed).absolutePath(), folder);
    EXPECT_TRUE(proposed.endsWith(QStringLiteral(".SMP"), Qt::CaseInsensitive))
        << proposed.toStdString();
    EXPECT_FALSE(QFileInfo::exists(proposed)) << "a new name";
}

TEST_F(BrennixWindowsTest, UnitInformationShowsTheLineTheNumberAndTheQueryTexts) {
    StartChain();
    Run(8000);
    OnNextDialog<QDialog>([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Flowing-gas degas unit on COM3, number 102"));
        auto text = [&d](int id) {
            QLabel* l = d.findChild<QLabel*>(QStringLiteral("ctl%1").arg(id));
            return l != nullptr ? l->text().toStdString() : std::string("(none)");
        };
        EXPECT_EQ(text(400), "Serial line COM3");
        EXPECT_EQ(text(401), "3");
        EXPECT_EQ(text(402), "102");
        EXPECT_EQ(text(403), "1.20");
        EXPECT_EQ(text(404), "947 FlowPrep");
        EXPECT_EQ(text(405), "6573");
        d.accept();
    });
    UnitCommand(2, 2)->trigger();
}

}  // namespace
