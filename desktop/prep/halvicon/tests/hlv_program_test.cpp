// The program itself, started as main() starts it: a user adds a demonstration degas unit through
// the Halvicon popup, the unit comes up and its status window shows its ports; two samples are
// degassed to their end on the model clock, and a unit that stops answering mid-run leaves its
// samples undone until it is found again.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>

#include "desktop/control/frames/confirm_cancel_dialog.h"
#include "desktop/core/app_paths.h"
#include "desktop/core/base_units.h"
#include "desktop/core/datetime.h"
#include "desktop/core/defaults.h"
#include "desktop/core/expander.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/core/tests/saved_env.h"
#include "desktop/core/tests/unit_choice.h"
#include "desktop/core/units.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/instrument/settings_subset.h"
#include "desktop/instrument/startup_fe.h"
#include "desktop/prep/halvicon/hlv_cal_data.h"
#include "desktop/prep/halvicon/hlv_cal_wizards.h"
#include "desktop/prep/halvicon/hlv_chain.h"
#include "desktop/prep/halvicon/hlv_degas.h"
#include "desktop/prep/halvicon/hlv_evac_wizard.h"
#include "desktop/prep/halvicon/hlv_instrument.h"
#include "desktop/prep/halvicon/hlv_manual_view.h"
#include "desktop/prep/halvicon/hlv_quickstart_wizard.h"
#include "desktop/prep/halvicon/hlv_unit.h"
#include "desktop/prep/halvicon/hlv_views.h"
#include "desktop/prep/halvicon/tests/hlv_sim_support.h"
#include "desktop/prep/hlv_set_valves.h"
#include "desktop/prep/hlv_values.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"
#include "desktop/records/tests/blob_record.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/degas_table.h"
#include "desktop/sample/editors/degas_cond_editor.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_log.h"
#include "desktop/scripts/sample/scr_analysis_cond.h"
#include "desktop/scripts/sample/scr_sample.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/scripts/service/service_analysis_state.h"
#include "desktop/scripts/service/service_controller.h"
#include "desktop/scripts/service_commands.h"
#include "desktop/shell/analyzer_systems.h"
#include "desktop/shell/base_app.h"
#include "desktop/shell/main_frame.h"
#include "desktop/shell/option_keys.h"
#include "desktop/ui/ui_env.h"
#include "desktop/ui/views.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

// The system's font and picture libraries keep a few bytes of their own to the end.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libemf2svg\n";
}

namespace {

// Closed windows that delete themselves go, as the program's event loop lets them.
void DropClosedWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// What the user was told (warnings, questions, notes) that holds `part`.
bool Told(const CScriptedMessageSink& sink, const std::string& part) {
    for (const auto& asked : sink.m_asked)
        if (asked.text.ToUtf8().find(part) != std::string::npos) return true;
    return false;
}

class HalviconProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        HLVTestApp();
        ASSERT_TRUE(home.isValid());
        // The user's config folder (installed programs, the registry stand-in) is the test's.
        m_oldConfig = SetEnvSaved("XDG_CONFIG_HOME", home.path().toStdString());
        m_program = GetProgramFilePath();
        // The program starts as a new process does: holding no restart.
        FreeRunOnceState();
        StartProgram();
    }
    void TearDown() override {
        CloseProgram();
        // A run the program was closed on keeps its restart hold, as it should for a restart;
        // in the program that hold ends with the process, here with the test.
        FreeRunOnceState();
        SetProgramFilePath(m_program);
        RestoreEnv(m_oldConfig);
    }
    // The program started as main() starts it, on the test's home folder.
    void StartProgram() {
        if (prepare) {
            // The settings file the program will read, named after the program file.
            CProfileFile settings(CStr::FromQString(
                home.filePath(GetProgramName().ToQString() + QStringLiteral(".INI"))));
            prepare(settings);
        }
        app = std::make_unique<C6573App>(
            ParseAppOptions({QStringLiteral("6573"), QStringLiteral("--home"), home.path(),
                             QStringLiteral("--runtime"), home.path()}));
        ASSERT_TRUE(app->InitInstance()) << app->Trace().join('\n').toStdString();
        frame = app->MainFrame();
        ASSERT_NE(frame, nullptr);
        frame->resize(1280, 900);
        frame->show();
        Pump();
        // The program's own messages go to a recorder from here on.
        m_oldSink = GetMessageSink();
        SetMessageSink(sink);
    }
    // The user closes the program (its files stay in the home folder).
    void CloseProgram() {
        if (!app) return;
        SetMessageSink(m_oldSink);
        app->ExitInstance();
        app.reset();
        frame = nullptr;
        Pump();
    }
    static void Pump() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // Model time: the link's and the simulated unit's timers run on the manual clock.
    void Advance(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 100) {
            clock.Advance(100);
            CTimeOneShot::Tick();
            Pump();
        }
    }
    bool AdvanceUntil(const std::function<bool()>& done, uint32_t limitMs) {
        for (uint32_t t = 0; t < limitMs && !done(); t += 100) Advance(100);
        return done();
    }
    QMenu* Popup() const { return frame->menuBar()->findChild<QMenu*>("HalviconPopup"); }
    QAction* PopupAction(const char* name) const {
        for (QAction* a : Popup()->actions()) {
            if (a->objectName() == QLatin1String(name)) return a;
            if (a->menu() && a->menu()->objectName() == QLatin1String(name)) return a;
        }
        return nullptr;
    }
    // Adds a unit through the popup's Add command and its dialog, as the user does.
    void AddUnit(const QString& serial) {
        QMenu* popup = Popup();
        ASSERT_NE(popup, nullptr);
        emit popup->aboutToShow();
        QAction* add = PopupAction("HalviconAdd");
        ASSERT_NE(add, nullptr);
        ASSERT_TRUE(add->isEnabled());
        add->trigger();
        Pump();
        auto* dialog = frame->findChild<CHLVAddDialog*>("HalviconAddDialog");
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isVisible());
        // The program entered itself in the list of installations as it started: the list is
        // read, not warned of.
        EXPECT_FALSE(Told(*sink, "cannot be read"));
        QTest::keyClicks(dialog->SerialEdit(), serial);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        Pump();
    }
    // Adds a unit and opens its schematic from the unit's menu; null when the unit did not come up.
    CInstrumentSystem941* AddUnitAndOpenSchematic(const QString& serial) {
        AddUnit(serial);
        if (!AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000)) return nullptr;
        CInstrumentSystem941* system = FindHalviconSystem(0);
        // Manual control on (the schematic opens with it), as a user about to work the unit.
        emit system->Menu()->aboutToShow();
        system->Menu()->findChild<QAction*>("HalviconManualToggle")->trigger();
        Advance(1000);
        return system;
    }
    // Three heating stages in the vacuum unit's table (90, 150 and 300 C).
    static void SetThreeStages(CDegasCond& cond, const std::vector<double>& ramps) {
        cond.DegasType = kDegasVacuumTable;
        cond.DegasTable->Clear();
        const double soaks[] = {90.0, 150.0, 300.0};
        for (size_t i = 0; i < 3; ++i) {
            CDegasTableEntry e;
            e.SoakTemp = soaks[i];
            e.HLRampRate = ramps.at(i);
            e.StepSoakTime = 60;
            cond.DegasTable->Insert(e, cond.DegasTable->GetCount());
        }
    }
    // A sample with three heating stages.
    CFileSpec MakeSample(const QString& name, const std::vector<double>& ramps = {10, 10, 10}) {
        const CFileSpec file(CStr::FromQString(home.filePath(name)));
        CGasAdsSample sample(GetProgramFileManager(), file, kAccessExclusive);
        EXPECT_TRUE(sample.IsOpen());
        if (auto* cond = dynamic_cast<CDegasCond*>(sample.GetPart(kSubsetDegasConditions)))
            SetThreeStages(*cond, ramps);
        sample.SetSampleState(kStateNoData);
        EXPECT_NE(sample.Create(CFileSpec()), 0);
        return file;
    }
    // A degas-conditions file with three heating stages.
    CFileSpec MakeConditionsFile(const QString& name) {
        const CFileSpec file(CStr::FromQString(home.filePath(name)));
        CDegasCond cond(GetProgramFileManager(), file, kAccessExclusive);
        EXPECT_TRUE(cond.IsOpen());
        SetThreeStages(cond, {10, 10, 10});
        EXPECT_NE(cond.Create(CFileSpec()), 0);
        return file;
    }
    uint16_t StoredState(const CFileSpec& file) {
        CGasAdsSample sample(GetProgramFileManager(), file, kAccessSharedRead);
        return sample.GetSampleState();
    }
    std::vector<std::string> StoredLog(const CFileSpec& file) {
        CGasAdsSample sample(GetProgramFileManager(), file, kAccessSharedRead);
        std::vector<std::string> texts;
        if (auto* log = dynamic_cast<CSampleLog*>(sample.GetPart(kSubsetSampleLog)))
            for (const auto& e : log->Entries()) texts.push_back(e.Text.ToUtf8());
        return texts;
    }
    static bool Contains(const std::vector<std::string>& texts, const std::string& part) {
        for (const auto& t : texts)
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    // Starts the two samples on ports 2 and 5 through the unit's Degas function, each chosen
    // from its row's button.
    void StartTwo(CInstrumentSystem941& system, const CFileSpec& a, const CFileSpec& b) {
        CWizTypeSelect::CView* page = OpenDegas(system);
        ASSERT_NE(page, nullptr);
        ChooseWith(*page, 1, {a});
        ChooseWith(*page, 4, {b});
        EXPECT_FALSE(page->Text(1)->text().isEmpty());
        QPushButton* start = DegasWindow(system)->Bar()->Button(0);
        ASSERT_TRUE(start->isEnabled());
        start->click();
        Pump();
    }
    // The unit's Degas function opened from its menu: its port table, or null.
    CWizTypeSelect::CView* OpenDegas(CInstrumentSystem941& system) {
        DropClosedWindows();
        emit system.Menu()->aboutToShow();
        QAction* command = system.Menu()->findChild<QAction*>("HalviconDegas");
        if (!command || !command->isEnabled()) return nullptr;
        command->trigger();
        Pump();
        CDegasWizardFrame* window = DegasWindow(system);
        return window && window->View()
                   ? dynamic_cast<CWizTypeSelect::CView*>(window->View()->Content())
                   : nullptr;
    }
    static CDegasWizardFrame* DegasWindow(CInstrumentSystem941& system) {
        CWizConfMon* controller = system.DegasWizard();
        return controller ? dynamic_cast<CDegasWizardFrame*>(controller->GetFrame()) : nullptr;
    }
    // Presses a row's button with the file selector answering `files`; whether the selector
    // was asked for several files.
    static bool ChooseWith(CWizTypeSelect::CView& page, int port,
                           const std::vector<CFileSpec>& files) {
        CWizTypeDegas::Selector keep = CWizTypeDegas::FileSelector();
        bool several = false;
        CWizTypeDegas::FileSelector() = [&](QWidget*, bool many) {
            several = many;
            QStringList paths;
            for (const CFileSpec& f : files) paths << f.GetFullPath().ToQString();
            return paths;
        };
        page.Button(port)->click();
        CWizTypeDegas::FileSelector() = keep;
        return several;
    }

    // Opens the unit's evacuate (true) or backfill function from its menu: the page of its
    // window, or null.
    NEvacBackfill::CConfirmView* OpenEvacBackfill(CInstrumentSystem941& system, bool evacuate) {
        DropClosedWindows();
        emit system.Menu()->aboutToShow();
        QAction* command =
            system.Menu()->findChild<QAction*>(evacuate ? "HalviconEvacuate" : "HalviconBackfill");
        if (!command || !command->isEnabled()) return nullptr;
        command->trigger();
        Pump();
        auto* window = EvacBackfillWindow(system, evacuate);
        return window && window->View()
                   ? dynamic_cast<NEvacBackfill::CConfirmView*>(window->View()->Content())
                   : nullptr;
    }
    static CEvacBackfillWizardFrame* EvacBackfillWindow(CInstrumentSystem941& system,
                                                        bool evacuate) {
        CWizConfMon* controller = system.EvacBackfillWizard(evacuate);
        return controller ? dynamic_cast<CEvacBackfillWizardFrame*>(controller->GetFrame())
                          : nullptr;
    }
    // The function's Start button (wizard button 0).
    static QPushButton* EvacBackfillStart(CInstrumentSystem941& system, bool evacuate) {
        CEvacBackfillWizardFrame* window = EvacBackfillWindow(system, evacuate);
        return window && window->Bar() ? window->Bar()->Button(0) : nullptr;
    }

    // The quick-start setup of the unit, opened from its menu: its port table, or null.
    CWizTypeSelect::CView* OpenQuickStart(CInstrumentSystem941& system) {
        DropClosedWindows();
        emit system.Menu()->aboutToShow();
        QAction* command = system.Menu()->findChild<QAction*>("HalviconQuickStart");
        if (!command || !command->isEnabled()) return nullptr;
        command->trigger();
        Pump();
        CQuickStartWizardFrame* window = QuickStartWindow(system);
        return window && window->View()
                   ? dynamic_cast<CWizTypeSelect::CView*>(window->View()->Content())
                   : nullptr;
    }
    static CQuickStartWizardFrame* QuickStartWindow(CInstrumentSystem941& system) {
        CWizConfMon* controller = system.QuickStartWizard();
        return controller ? dynamic_cast<CQuickStartWizardFrame*>(controller->GetFrame()) : nullptr;
    }
    static CWizTypeQuickStart* QuickStartType(CInstrumentSystem941& system) {
        CWizConfMon* controller = system.QuickStartWizard();
        return controller && controller->Wizard()
                   ? dynamic_cast<CWizTypeQuickStart*>(&controller->Wizard()->GetType())
                   : nullptr;
    }
    // Presses the port's row button: the editor of its quick-start conditions, or null.
    CDegasCondEditor* EditQuickStart(CInstrumentSystem941& system, CWizTypeSelect::CView& page,
                                     int port) {
        if (!page.Button(port)->isEnabled()) return nullptr;
        page.Button(port)->click();
        Pump();
        CWizTypeQuickStart* type = QuickStartType(system);
        CContainer* editor = type ? type->Editor() : nullptr;
        return editor && editor->ViewCount() > 0
                   ? dynamic_cast<CDegasCondEditor*>(editor->ViewAt(0))
                   : nullptr;
    }

    // Answers the status window's open question of a port, which holds `text`.
    static void AnswerPortQuestion(CHLVStatusView& view, const char* text,
                                   QMessageBox::StandardButton answer) {
        QMessageBox* box = view.Question();
        ASSERT_NE(box, nullptr) << "no question asked: " << text;
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(box->text().contains(QString::fromUtf8(text))) << box->text().toStdString();
        box->button(answer)->click();
        Pump();
        EXPECT_EQ(view.Question(), nullptr) << "the answer closes the question";
    }

    // Fills the settings file before the program starts (set by a test's constructor).
    std::function<void(CProfileFile&)> prepare;
    CTimeManualClock clock{1000};
    CTimeScopedClock scoped{clock};
    QTemporaryDir home;
    std::shared_ptr<CScriptedMessageSink> sink = std::make_shared<CScriptedMessageSink>();
    std::unique_ptr<C6573App> app;
    CMainFrameBase* frame = nullptr;

private:
    SSavedEnv m_oldConfig;
    CStr m_program;
    std::shared_ptr<CMessageSink> m_oldSink;
};

TEST_F(HalviconProgramTest, ADemoUnitAddedFromThePopupComesUpAndShowsItsPorts) {
    // No unit is configured: the popup sits at menu-bar position 1 with Add only.
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(frame->menuBar()->actions().indexOf(Popup()->menuAction()), 1);
    emit Popup()->aboutToShow();
    EXPECT_FALSE(PopupAction("HalviconRemove")->isEnabled());

    AddUnit(QStringLiteral("Demo-941"));
    // The unit is written into the settings and comes up over its link.
    CStr serial;
    app->Defaults()->GetSettingsProfile()->ReadString(CStr(u"Halvicon 1"), CStr(u"Serial"), serial,
                                                      512, CStr());
    EXPECT_EQ(serial.ToUtf8(), "Demo-941");
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    ASSERT_NE(system->Menu(), nullptr);
    EXPECT_EQ(system->Menu()->title(), QStringLiteral("Halvicon 1"));
    // The unit's menu comes before Add and Remove.
    const QList<QAction*> items = Popup()->actions();
    EXPECT_LT(items.indexOf(system->Menu()->menuAction()),
              items.indexOf(PopupAction("HalviconAdd")));
    emit Popup()->aboutToShow();
    EXPECT_TRUE(PopupAction("HalviconRemove")->isEnabled());

    // Its status window lists the six ports with the unit's idle state.
    system->Menu()->findChild<QAction*>("HalviconStatus")->trigger();
    Advance(1000);
    auto* status = qobject_cast<QWidget*>(system->StatusWindow());
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->windowTitle(), QStringLiteral("Status of Halvicon 1"));
    auto* table = status->findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 6);
    EXPECT_EQ(table->item(5, CHLVStatusView::kPort)->text(), QStringLiteral("6"));
    EXPECT_FALSE(table->item(0, CHLVStatusView::kState)->text().isEmpty());
    EXPECT_GT(status->width(), 300);
}

// In a main window of the default size the status window opens as a window of its area, inside
// it and at a size that shows the six ports and their buttons, not at the screen's corner over the
// menu bar; its command brings it back after it was closed.
TEST_F(HalviconProgramTest, TheStatusWindowOpensInsideTheMainWindowsArea) {
    frame->resize(1000, 700);
    Pump();
    AddUnit(QStringLiteral("DEMO-57"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    QAction* command = system->Menu()->findChild<QAction*>("HalviconStatus");
    ASSERT_NE(command, nullptr);
    for (int round = 0; round < 2; ++round) {
        command->trigger();
        Advance(1000);
        auto* view = dynamic_cast<CHLVStatusView*>(system->StatusWindow());
        ASSERT_NE(view, nullptr) << "round " << round;
        ASSERT_TRUE(view->isVisible());
        QMdiSubWindow* window = nullptr;
        for (QMdiSubWindow* w : frame->Client()->subWindowList())
            if (w->isAncestorOf(view)) window = w;
        ASSERT_NE(window, nullptr) << "a window of the main window's area";
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Status of Halvicon 1"));
        const QRect area(QPoint(0, 0), frame->Client()->viewport()->size());
        EXPECT_TRUE(area.contains(window->geometry()))
            << window->x() << "," << window->y() << " " << window->width() << "x"
            << window->height() << " in " << area.width() << "x" << area.height();
        // Every port's row with its Cancel button lies in the window.
        QTableWidget* table = view->Table();
        const QRect lastRow(
            table->viewport()->mapTo(
                window, table->visualItemRect(table->item(5, CHLVStatusView::kPort)).topLeft()),
            QSize(1, 1));
        EXPECT_TRUE(window->rect().contains(lastRow)) << "the sixth port is in sight";
        QPushButton* cancel = view->CancelButton(5);
        const QRect button(cancel->mapTo(window, QPoint(0, 0)), cancel->size());
        EXPECT_TRUE(window->rect().contains(button)) << "the sixth port's Cancel is in reach";
        window->close();
        DropClosedWindows();
        EXPECT_EQ(system->StatusWindow(), nullptr) << "closing the window ends the view";
    }
}

TEST_F(HalviconProgramTest, TwoSamplesAreDegassedToTheirEndAndTheirFilesSaySo) {
    const CFileSpec a = MakeSample(QStringLiteral("first.SMP"));
    const CFileSpec b = MakeSample(QStringLiteral("second.SMP"));
    AddUnit(QStringLiteral("DEMO-2"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    StartTwo(*system, a, b);
    ASSERT_TRUE(system->GetInstConfig()->IsPortInUse(1));
    ASSERT_TRUE(system->GetInstConfig()->IsPortInUse(4));
    EXPECT_FALSE(system->GetInstConfig()->IsPortInUse(0));
    // While it runs the samples are taken for degassing, with the start in their logs.
    Advance(3000);
    EXPECT_EQ(StoredState(a), kStatePrepTaken);
    EXPECT_TRUE(Contains(StoredLog(a), "Degas started on"));
    // The status window names the samples on their ports.
    auto* table =
        system->StatusWindow() ? system->StatusWindow()->findChild<QTableWidget*>() : nullptr;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->item(1, CHLVStatusView::kSample)->text(), QStringLiteral("first.SMP"));
    EXPECT_EQ(table->item(4, CHLVStatusView::kSample)->text(), QStringLiteral("second.SMP"));

    // The simulated unit walks each port through its steps, one per two seconds, to the end;
    // the ports are then cleared and free again.
    ASSERT_TRUE(AdvanceUntil(
        [&] {
            return !system->GetInstConfig()->IsPortInUse(1) &&
                   !system->GetInstConfig()->IsPortInUse(4);
        },
        120000));
    for (const CFileSpec& f : {a, b}) {
        EXPECT_EQ(StoredState(f), kStatePrepDone);
        const auto log = StoredLog(f);
        EXPECT_TRUE(Contains(log, "Degas started on")) << f.GetFullPath().ToUtf8();
        EXPECT_TRUE(Contains(log, "Degas complete.")) << f.GetFullPath().ToUtf8();
    }
    EXPECT_FALSE(system->Degas()->Samples().Port(1).IsOccupied());
}

// The status window's state column shows each state with the port's values in the user's units:
// the vacuum level as a pressure, the heating and soaking stages with their temperature, in
// degrees Celsius and, once the user chose kelvin, in kelvin (T/K = t/°C + 273.15).
TEST_F(HalviconProgramTest, TheStatusWindowShowsThePortsValuesInTheUsersUnits) {
    struct SCelsiusAgain {
        ~SCelsiusAgain() { CBaseUnits::Instance().SetUnit(AbsTempInternalC_T::Instance(), 53); }
    } celsiusAgain;
    CBaseUnits::Instance().SetUnit(AbsTempInternalC_T::Instance(), 53);
    const CFileSpec a = MakeSample(QStringLiteral("values.SMP"));
    const CFileSpec b = MakeSample(QStringLiteral("other.SMP"));
    AddUnit(QStringLiteral("DEMO-2"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    StartTwo(*system, a, b);
    auto* table =
        system->StatusWindow() ? system->StatusWindow()->findChild<QTableWidget*>() : nullptr;
    ASSERT_NE(table, nullptr);
    QStringList seen;
    const auto state = [&] {
        const QString text = table->item(1, CHLVStatusView::kState)->text();
        if (seen.isEmpty() || seen.back() != text) seen << text;
        return text;
    };
    const QRegularExpression heating(
        QStringLiteral("^Heating, stage 1 of (\\d+), at [\\d.]+ °C/min to (\\d+) °C$"));
    ASSERT_TRUE(AdvanceUntil([&] { return heating.match(state()).hasMatch(); }, 60000))
        << seen.join(" | ").toStdString();
    const QRegularExpressionMatch heated = heating.match(state());
    const QString stages = heated.captured(1);
    const int celsius = heated.captured(2).toInt();
    EXPECT_GT(celsius, 20);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const QString& t) {
        return QRegularExpression(
                   QStringLiteral("^Evacuating to the vacuum level of [\\d.]+ mmHg$"))
            .match(t)
            .hasMatch();
    })) << seen.join(" | ").toStdString();

    CBaseUnits::Instance().SetUnit(AbsTempInternalC_T::Instance(), 54);
    const QString soaking =
        QStringLiteral("Soaking, stage 1 of %1, at %2 K").arg(stages).arg(qRound(celsius + 273.15));
    ASSERT_TRUE(AdvanceUntil([&] { return state() == soaking; }, 30000))
        << soaking.toStdString() << " not in " << seen.join(" | ").toStdString();
}

TEST_F(HalviconProgramTest, AUnitLostMidRunLeavesItsSamplesUndoneUntilItIsFoundAgain) {
    const CFileSpec a = MakeSample(QStringLiteral("held.SMP"));
    const CFileSpec b = MakeSample(QStringLiteral("other.SMP"));
    AddUnit(QStringLiteral("DEMO-4"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    StartTwo(*system, a, b);
    Advance(4000);
    ASSERT_EQ(StoredState(a), kStatePrepTaken);

    // The unit goes silent: it takes the polls in and answers none. It is given up after about
    // thirty seconds, as a real unit is.
    std::shared_ptr<CDemoPhysical941> unit = DemoUnitFor("DEMO-4", {});
    system->GetInstrument()->SetGivesUp(true);
    unit->ManualEnd().silent = true;
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) == nullptr; }, 60000));
    // Nothing is called degassed: both samples are still taken, their logs say what happened,
    // and the unit offers its connect menu again.
    for (const CFileSpec& f : {a, b}) {
        EXPECT_EQ(StoredState(f), kStatePrepTaken) << f.GetFullPath().ToUtf8();
        const auto log = StoredLog(f);
        EXPECT_TRUE(Contains(log, "stopped answering")) << f.GetFullPath().ToUtf8();
        EXPECT_FALSE(Contains(log, "Degas complete.")) << f.GetFullPath().ToUtf8();
    }
    EXPECT_TRUE(CHalviconChain::Get()->IsConnectMenuShown(1));

    // The unit answers again and the user connects it: the runs are taken up where the unit
    // has them and the samples are finished when it reports their end.
    unit->ManualEnd().silent = false;
    QAction* connect = nullptr;
    for (QAction* item : Popup()->actions())
        if (item->menu() && item->menu()->objectName() == QLatin1String("HalviconConnectMenu1"))
            connect = item->menu()->actions().value(0);
    ASSERT_NE(connect, nullptr);
    connect->trigger();
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    system = FindHalviconSystem(0);
    // The conditions started on the ports were kept in the unit's status file.
    for (int port : {1, 4}) {
        const CDegasCond* kept = system->Degas()->Samples().PortConditions(port);
        ASSERT_NE(kept, nullptr) << port;
        ASSERT_NE(kept->DegasTable, nullptr) << port;
        EXPECT_EQ(kept->DegasTable->GetCount(), 3) << port;
    }
    ASSERT_TRUE(AdvanceUntil(
        [&] {
            return !system->GetInstConfig()->IsPortInUse(1) &&
                   !system->GetInstConfig()->IsPortInUse(4);
        },
        120000));
    for (const CFileSpec& f : {a, b}) {
        EXPECT_EQ(StoredState(f), kStatePrepDone) << f.GetFullPath().ToUtf8();
        EXPECT_TRUE(Contains(StoredLog(f), "Degas complete.")) << f.GetFullPath().ToUtf8();
    }
}

// An entry of the unit's script log in the unit's own layout: message number at 8, destination
// flags at 10, kind at 12, values as 32-bit floats from 16 (the length and log number are the
// simulated unit's to fill in).
std::vector<char> HLVLogEntryBytes(uint16_t number, uint16_t flags, uint16_t kind,
                                   const std::vector<float>& values) {
    std::vector<char> entry(16 + 4 * values.size(), 0);
    const auto put16 = [&](size_t at, uint16_t v) {
        entry[at] = static_cast<char>(v & 0xFF);
        entry[at + 1] = static_cast<char>(v >> 8);
    };
    put16(8, number);
    put16(10, flags);
    put16(12, kind);
    for (size_t i = 0; i < values.size(); ++i) std::memcpy(&entry[16 + 4 * i], &values[i], 4);
    return entry;
}

TEST_F(HalviconProgramTest, ADemoUnitComesUpThroughItsStartUpExchangeAndTheImageItCarries) {
    AddUnit(QStringLiteral("DEMO-9"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    // The exchange on channel 0 ran: the unit's versions and session are known, and the image
    // the program carries was copied into the unit's hardware folder, where it was checked.
    const auto config = system->GetInstConfig();
    EXPECT_EQ(config->GetAppVersion(), "Demo Application");
    EXPECT_EQ(config->GetAppImageSpec(), config->GetHardwareDir() + "/941.BIN");
    std::string version;
    ASSERT_TRUE(CInstInitStartup::ReadImageVersion(config->GetAppImageSpec(), version));
    EXPECT_EQ(version, "941 V1.00");
    // The script channel is open: the log monitor has the unit's script status.
    ASSERT_NE(system->GetInstrument()->ScriptTransport(), nullptr);
    EXPECT_TRUE(system->GetInstrument()->ScriptTransport()->HasStatus());
    ASSERT_NE(system->LogMonitor(), nullptr);
    // The unit's message numbers name texts of its range: port state 2000 + c, event 2100 + n.
    EXPECT_EQ(MessageStringId(2000 + 13), 8462u);
    EXPECT_EQ(MessageStringId(2100 + 13), 8488u);
}

// A unit keeps its files in "Halvicon" beside the settings, apart from the analyzers' "Hardware";
// the files an earlier version kept for it in "hardware" move there as it starts, and another
// unit's files stay where they are.
TEST_F(HalviconProgramTest, AUnitsFilesLieInItsOwnFolderAndItsOldFilesMoveThere) {
    QDir old(home.filePath(QStringLiteral("hardware")));
    ASSERT_TRUE(old.mkpath(QStringLiteral(".")));
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write(old.filePath(QStringLiteral("DEMO-9.log")), QByteArray("kept lines\n")));
    ASSERT_TRUE(write(old.filePath(QStringLiteral("DEMO-99.log")), QByteArray("another\n")));
    AddUnit(QStringLiteral("DEMO-9"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    const QDir own(home.filePath(QStringLiteral("Halvicon")));
    EXPECT_EQ(QDir(QString::fromStdString(FindHalviconSystem(0)->GetInstConfig()->GetHardwareDir()))
                  .canonicalPath(),
              own.canonicalPath());
    EXPECT_TRUE(own.exists(QStringLiteral("DEMO-9.log")));
    EXPECT_FALSE(old.exists(QStringLiteral("DEMO-9.log"))) << "moved, not copied";
    QFile log(own.filePath(QStringLiteral("DEMO-9.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().startsWith("kept lines")) << "the unit goes on with its old log";
    EXPECT_TRUE(old.exists(QStringLiteral("DEMO-99.log"))) << "another unit's file stays";
    EXPECT_FALSE(own.exists(QStringLiteral("DEMO-99.log")));
    EXPECT_FALSE(
        QDir(home.filePath(QStringLiteral("Hardware"))).exists(QStringLiteral("DEMO-9.log")));
}

// The calibrations a unit saved in the old folder ("<serial>-<date>.CAL", as Save Calibration
// proposes) and the backup its last restore left ("<serial>LAST") move with its other files, so
// that Restore Calibration, which lists the unit's own folder, still offers them; another unit's
// stay.
TEST_F(HalviconProgramTest, AUnitsSavedCalibrationsAndItsRestoreBackupMoveWithItsFiles) {
    QDir old(home.filePath(QStringLiteral("hardware")));
    ASSERT_TRUE(old.mkpath(QStringLiteral(".")));
    const struct {
        const char* name;
        bool moves;
    } cases[] = {{"DEMO-9-2026-12-01.CAL", true},
                 {"DEMO-9-before.cal", true},
                 {"DEMO-9LAST", true},
                 {"DEMO-99-2026-12-01.CAL", false},
                 {"DEMO-99LAST", false},
                 {"DEMO-9-notes.txt", false}};
    for (const auto& c : cases) {
        QFile f(old.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(c.name) > 0) << c.name;
    }
    AddUnit(QStringLiteral("DEMO-9"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    const QDir own(
        QString::fromStdString(FindHalviconSystem(0)->GetInstConfig()->GetHardwareDir()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(own.exists(name), c.moves);
        EXPECT_EQ(old.exists(name), !c.moves);
        QFile f((c.moves ? own : old).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray(c.name)) << "the file itself, whole";
    }
}

TEST_F(HalviconProgramTest, AUnitWhoseImageCannotBeReadIsNotBroughtUp) {
    // A folder stands where the unit's image belongs: the shipped image cannot be copied over
    // it and the start-up exchange cannot read it, so the unit is given up before its link
    // carries anything else.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Halvicon/941.BIN")));
    AddUnit(QStringLiteral("DEMO-8"));
    ASSERT_TRUE(AdvanceUntil([] { return CHalviconChain::Get()->Starting(1) == nullptr; }, 5000));
    EXPECT_EQ(FindHalviconSystem(0), nullptr);
    EXPECT_TRUE(CHalviconChain::Get()->IsConnectMenuShown(1));
    bool told = false;
    for (const auto& asked : sink->m_asked)
        told = told || asked.text.ToUtf8().find("could not be started") != std::string::npos;
    for (const auto& line : sink->m_lines)
        told = told || line.ToUtf8().find("could not be started") != std::string::npos;
    EXPECT_TRUE(told);
}

TEST_F(HalviconProgramTest,
       WhatTheUnitLogsReachesTheSamplesOnItsPortsAndItsOutgasEventTheDiagnostics) {
    const CFileSpec a = MakeSample(QStringLiteral("logged.SMP"));
    const CFileSpec b = MakeSample(QStringLiteral("quiet.SMP"));
    AddUnit(QStringLiteral("DEMO-7"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    StartTwo(*system, a, b);
    Advance(1000);
    ASSERT_EQ(StoredState(a), kStatePrepTaken);

    // The unit measures its manifold's outgas rate (event 13) and logs it for port 2 (bit 1) and
    // its own log (bit 13).
    std::shared_ptr<CDemoPhysical941> unit = DemoUnitFor("DEMO-7", {});
    unit->ScriptEnd().AppendLogEntry(HLVLogEntryBytes(13, 0x2002, 1, {4e-5f}));
    ASSERT_TRUE(AdvanceUntil([&] { return Contains(StoredLog(a), "Manifold outgas rate"); }, 5000));
    EXPECT_TRUE(Contains(StoredLog(a), "Manifold outgas rate: 0.00004000 cm3 STP"));
    // Only the port the entry names: the sample on port 5 has nothing of it.
    EXPECT_FALSE(Contains(StoredLog(b), "Manifold outgas rate"));
    // The rate reaches the unit's diagnostics with the next poll.
    Advance(1000);
    EXPECT_FLOAT_EQ(system->Diagnostics()->OutgasRate()->GetRate(), 4e-5f);
    // Each entry is read once: another entry for port 5 adds one line there and none to port 2.
    const size_t before = StoredLog(a).size();
    unit->ScriptEnd().AppendLogEntry(HLVLogEntryBytes(13, 0x0010, 1, {2e-5f}));
    ASSERT_TRUE(AdvanceUntil([&] { return Contains(StoredLog(b), "Manifold outgas rate"); }, 5000));
    EXPECT_EQ(StoredLog(a).size(), before);
    // The read position is kept apart from the status file the degas control holds open.
    const auto config = system->GetInstConfig();
    EXPECT_NE(config->GetSettingsFileSpec(), config->GetStatusFileSpec());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(config->GetSettingsFileSpec())));
}

TEST_F(HalviconProgramTest, TheConfigurationDialogShowsTheUnitAndRemovesItOnlyWhenIdle) {
    const CFileSpec a = MakeSample(QStringLiteral("busy.SMP"));
    const CFileSpec b = MakeSample(QStringLiteral("busy2.SMP"));
    AddUnit(QStringLiteral("DEMO-5"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    const auto openDialog = [&]() -> CHLVConfigDialog* {
        system->Menu()->findChild<QAction*>("HalviconConfiguration")->trigger();
        Pump();
        return frame->findChild<CHLVConfigDialog*>("HalviconConfigDialog");
    };

    // While a run holds two ports the unit cannot be removed from here.
    StartTwo(*system, a, b);
    CHLVConfigDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle().toStdString(),
              "Configuration of " + system->GetInstConfig()->GetTitle());
    EXPECT_EQ(dialog->findChild<QLabel*>("HalviconConfigSerial")->text(), QStringLiteral("DEMO-5"));
    EXPECT_EQ(dialog->findChild<QLabel*>("HalviconConfigDescription3")->text(),
              GetProgramName().ToQString());
    EXPECT_FALSE(dialog->RemoveButton()->isEnabled());
    // The unit's calibration summary: a new unit has no pressure offset yet.
    QWidget* offset = FindControl(dialog, CCalData941::kFieldOffset);
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(GetWindowText(offset), QStringLiteral("None"));
    dialog->reject();
    Pump();

    // Once the ports are free again the button removes the unit: its menu, its system and its
    // section go.
    ASSERT_TRUE(AdvanceUntil([&] { return !system->GetInstConfig()->IsInUse(); }, 120000));
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->RemoveButton()->isEnabled());
    dialog->RemoveButton()->click();
    Pump();
    EXPECT_EQ(FindHalviconSystem(0), nullptr);
    EXPECT_EQ(CHalviconChain::Get()->UnitCount(), 0);
    CStr serial;
    app->Defaults()->GetSettingsProfile()->ReadString(CStr(u"Halvicon 1"), CStr(u"Serial"), serial,
                                                      512, CStr());
    EXPECT_TRUE(serial.IsEmpty());
    for (QAction* item : Popup()->actions())
        EXPECT_FALSE(item->menu() && item->menu()->title() == QStringLiteral("Halvicon 1"));
}

// The log windows of the units, visible ones only.
std::vector<QWidget*> ShownLogWindows() {
    std::vector<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("InstLogView") && w->isVisible()) shown.push_back(w);
    return shown;
}

// Removing a unit closes its log window with it; the unit added again has one log window, and
// that one takes the unit's entries.
TEST_F(HalviconProgramTest, ARemovedUnitsLogWindowGoesWithItAndTheUnitAddedAgainHasOne) {
    const auto addAndOpenLog = [&]() -> CInstrumentSystem941* {
        AddUnit(QStringLiteral("DEMO-7"));
        if (!AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000)) return nullptr;
        CInstrumentSystem941* system = FindHalviconSystem(0);
        emit system->Menu()->aboutToShow();
        system->Menu()->findChild<QAction*>("HalviconLog")->trigger();
        Pump();
        return system;
    };
    CInstrumentSystem941* system = addAndOpenLog();
    ASSERT_NE(system, nullptr) << "the unit came up";
    ASSERT_EQ(ShownLogWindows().size(), 1u);
    const QString title = ShownLogWindows().front()->windowTitle();

    system->Menu()->findChild<QAction*>("HalviconConfiguration")->trigger();
    Pump();
    auto* dialog = frame->findChild<CHLVConfigDialog*>("HalviconConfigDialog");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->RemoveButton()->isEnabled());
    dialog->RemoveButton()->click();
    Pump();
    ASSERT_EQ(FindHalviconSystem(0), nullptr);
    EXPECT_TRUE(ShownLogWindows().empty()) << "the removed unit's log window is closed";

    system = addAndOpenLog();
    ASSERT_NE(system, nullptr) << "the unit came up again";
    const std::vector<QWidget*> shown = ShownLogWindows();
    ASSERT_EQ(shown.size(), 1u) << "one log window";
    EXPECT_EQ(shown.front()->windowTitle(), title);
    auto* list = shown.front()->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    const int before = list->count();
    system->GetLog()->LogMessageEvent(CDateTime(), CStr(u"An entry of the unit added again"));
    Pump();
    EXPECT_EQ(list->count(), before + 1) << "the window takes the unit's entries";
}

// A user the administrator restricted degasses but works none of a unit's upkeep: adding and
// removing units, their configuration, calibrations, calibration files and manual control are
// greyed; the status and log windows stay.
TEST_F(HalviconProgramTest, ARestrictedUserDegassesButDoesNotLookAfterTheUnits) {
    AddUnit(QStringLiteral("DEMO-8"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    const auto enabled = [&](QMenu* menu, const char* name) {
        emit menu->aboutToShow();
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(name)) return a->isEnabled();
        ADD_FAILURE() << "no item " << name;
        return false;
    };
    struct SCase {
        bool unitMenu;
        const char* item;
        bool restricted;  // enabled for a restricted user
    };
    const SCase cases[] = {
        {false, "HalviconAdd", false},
        {false, "HalviconRemove", false},
        {true, "HalviconConfiguration", false},
        {true, "HalviconCalZero", false},
        {true, "HalviconCalServo", false},
        {true, "HalviconCalVacuum", false},
        {true, "HalviconCalPressure", false},
        {true, "HalviconManualToggle", false},
        {true, "HalviconSaveCalibration", false},
        {true, "HalviconRestoreCalibration", false},
        {true, "HalviconStatus", true},
        {true, "HalviconLog", true},
    };
    // The program holds the administrator's restriction here (read from the system-wide
    // settings at start); a guard gives it back whatever happens.
    struct SRestriction {
        SRestriction() { UiSettings().restrictUser = true; }
        ~SRestriction() { UiSettings().restrictUser = false; }
    };
    {
        const SRestriction restricted;
        for (const SCase& c : cases)
            EXPECT_EQ(enabled(c.unitMenu ? system->Menu() : Popup(), c.item), c.restricted)
                << c.item;
    }
    // Unrestricted, the unit's configuration, its calibration files and Add and Remove are there.
    for (const char* item : {"HalviconConfiguration", "HalviconSaveCalibration", "HalviconLog"})
        EXPECT_TRUE(enabled(system->Menu(), item)) << item;
    for (const char* item : {"HalviconAdd", "HalviconRemove"})
        EXPECT_TRUE(enabled(Popup(), item)) << item;
}

// The desktop's calibration record of a unit that is not connected (its file in the program's
// hardware folder).
class HalviconCalDataTest : public HalviconProgramTest {
protected:
    std::shared_ptr<CInstConfig941> Config(const char* serial) {
        CProfileFile& settings = *app->Defaults()->GetSettingsProfile();
        settings.WriteString(CStr(u"Halvicon 3"), CStr(u"Serial"), CStr::FromUtf8(serial));
        auto config = std::make_shared<CInstConfig941>(3, settings, home.path().toStdString());
        QDir().mkpath(QString::fromStdString(config->GetHardwareDir()));
        return config;
    }
    static SCalRecord941 Dated(uint32_t date) {
        SCalRecord941 r = SCalRecord941::Defaults();
        for (size_t at :
             {SCalRecord941::kOffsetDate, SCalRecord941::kScaleDate, SCalRecord941::kVacuumDate,
              SCalRecord941::kServoLowDate, SCalRecord941::kServoHighDate})
            r.SetU32At(at, date);
        return r;
    }
};

// A real unit's calibration system, attached at each connect, says once that the unit is not
// calibrated (in the unit's words), and again only after it was calibrated in between; a
// demonstration unit says nothing.
TEST_F(HalviconCalDataTest, AnAttachedRealUnitSaysOnceThatItIsNotCalibrated) {
    const auto notes = [&](const char* serial, bool calibrated) {
        sink->m_asked.clear();
        auto config = Config(serial);
        CCalSystemHLV calibration(config, nullptr);
        if (calibrated) calibration.Data().SetRecord(Dated(1700000000));
        calibration.Attach(nullptr);
        return std::count_if(sink->m_asked.begin(), sink->m_asked.end(), [](const auto& m) {
            return m.text.ToUtf8().find("The degas unit Halvicon 3") != std::string::npos &&
                   m.text.ToUtf8().find("is not calibrated") != std::string::npos;
        });
    };
    EXPECT_EQ(notes("4711", false), 1);
    EXPECT_EQ(notes("4711", false), 0) << "the next connect";
    EXPECT_EQ(notes("4711", true), 0);
    EXPECT_EQ(notes("4711", false), 1) << "not calibrated any more";
    EXPECT_EQ(notes("DEMO-31", false), 0);
}

TEST_F(HalviconCalDataTest, ANewUnitIsNotCalibratedAndItsReportSaysNoneEverywhere) {
    CCalData941 data(Config("DEMO-31"));
    EXPECT_FALSE(data.IsCalibrated());
    EXPECT_EQ(data.WriteVacuumGaugeReport(), "Vacuum Gauge:\n    None\n\n");
    EXPECT_EQ(data.WritePressureOffsetReport(), "Pressure Offset:\n    None\n\n");
    EXPECT_EQ(data.WritePressureScaleReport(), "Pressure Scale:\n    None\n\n");
    EXPECT_EQ(data.WriteServoValveReport(), "Servo Valve:\n    None\n\n");
    EXPECT_EQ(data.ConfigFieldText(165).ToUtf8(), "None");
    EXPECT_EQ(data.ConfigFieldText(167).ToUtf8(), "None");
    EXPECT_TRUE(data.ConfigFieldText(164).IsEmpty());
}

TEST_F(HalviconCalDataTest, UnitRecordsMergeItemByItemByTheirDates) {
    using R = SCalRecord941;
    const uint32_t now = 1700000000;
    struct SCase {
        const char* what;
        uint32_t ours, theirs;
        float theirOffset;
        bool oursNewer, tookUnit, stamped;
        uint32_t expectDate;
        float expectOffset;
    };
    const SCase cases[] = {
        // An undated calibration of the unit is stamped now, later than anything stored.
        {"undated", 1600000000, R::kUndated, 64424600.0f, false, true, true, now, 64424600.0f},
        {"unit older", 1600000000, 1500000000, 64424600.0f, true, false, false, 1600000000,
         R::kNominalOffset},
        {"unit newer", 1500000000, 1600000000, 64424600.0f, false, true, false, 1600000000,
         64424600.0f},
        // The same calibration with other values: the unit's values stand, silently.
        {"same date", 1600000000, 1600000000, 64424600.0f, false, false, false, 1600000000,
         64424600.0f},
    };
    for (const SCase& c : cases) {
        CCalData941 data(Config("DEMO-32"));
        data.SetRecord(Dated(c.ours));
        // Only the pressure offset differs from what is stored.
        R unit = Dated(c.ours);
        unit.SetU32At(R::kOffsetDate, c.theirs);
        unit.SetF32(R::kPressureOffset, c.theirOffset);
        const CCalData941::SMerge m = data.MergeFromUnit(unit, false, now);
        EXPECT_EQ(m.oursNewer, c.oursNewer) << c.what;
        EXPECT_EQ(m.tookUnit, c.tookUnit) << c.what;
        EXPECT_EQ(m.stamped, c.stamped) << c.what;
        EXPECT_EQ(data.Record().U32At(R::kOffsetDate), c.expectDate) << c.what;
        EXPECT_FLOAT_EQ(data.Record().F32(R::kPressureOffset), c.expectOffset) << c.what;
    }
    // Mode 2 replaces the whole record, flags unset.
    CCalData941 data(Config("DEMO-33"));
    data.SetRecord(Dated(1600000000));
    R nominal;
    nominal.SetU32At(R::kOffsetDate, 5);
    const CCalData941::SMerge m = data.MergeFromUnit(nominal, true, now);
    EXPECT_FALSE(m.oursNewer || m.tookUnit || m.stamped);
    EXPECT_EQ(data.Record().bytes, nominal.bytes);
}

// A record of a newer layout than this program reads: it cannot be read and is kept in its file.
class CNewerRecord : public rtest::CBlobRecord {
public:
    using rtest::CBlobRecord::CBlobRecord;
    uint8_t GetVersion() const override { return 9; }
};

// The unit's status file holds a degas samples record and a port's conditions that cannot be
// read. They are kept as they are while nothing replaces them, but a run started on the unit is
// written over them: after a restart the run is known, with the conditions it started with.
TEST_F(HalviconCalDataTest, ARunStartedOverUnreadableStatusRecordsIsKept) {
    const std::shared_ptr<CInstConfig941> config = Config("DEMO-32");
    const std::string status = config->GetStatusFileSpec();
    const CFileSpec conditionsFile(CStr::FromQString(home.filePath(QStringLiteral("bake.DEG"))));
    { NHLV::CDegasSamplesData fresh(*config); }
    {
        CFileManager hub{CStr(u"6573")};
        CSubsetFile file(&hub, CFileSpec(CStr::FromUtf8(status)), SHubKey{}, 0);
        ASSERT_TRUE(file.IsOpen());
        for (uint16_t id : {NHLV::CDegasSamplesData::kSubsetId, uint16_t(1386), uint16_t(1388)}) {
            CNewerRecord unreadable(nullptr, id, {1, 2, 3});
            ASSERT_NE(file.WriteSubset(&unreadable), 0);
        }
        file.Commit();
        ASSERT_TRUE(file.Flush());
    }
    QFile(conditionsFile.GetFullPath().ToQString()).open(QIODevice::WriteOnly);
    {
        NHLV::CDegasSamplesData data(*config);
        ASSERT_TRUE(data.IsOpen());
        EXPECT_TRUE(data.IsDamaged());
        ASSERT_NE(data.PortConditions(0), nullptr);
        EXPECT_TRUE(data.PortConditions(0)->IsDamaged());
        EXPECT_FALSE(data.Port(0).IsOccupied());
        CDegasCond started;
        started.Description = CStr(u"bake at 300 C");
        char entry[112] = {};
        data.PreparePort(0, CStr(u"first run"), conditionsFile, started, CStr(), true, entry);
    }
    NHLV::CDegasSamplesData after(*config);
    ASSERT_TRUE(after.IsOpen());
    EXPECT_FALSE(after.IsDamaged());
    ASSERT_TRUE(after.Port(0).IsOccupied());
    EXPECT_EQ(after.Port(0).portName.ToUtf8(), "first run");
    EXPECT_EQ(after.Port(0).sampleFile.GetFullPath().ToUtf8(),
              conditionsFile.GetFullPath().ToUtf8());
    ASSERT_NE(after.PortConditions(0), nullptr);
    EXPECT_FALSE(after.PortConditions(0)->IsDamaged());
    EXPECT_EQ(after.PortConditions(0)->Description.ToUtf8(), "bake at 300 C");
    // The other unreadable conditions (port 3) are still kept as they were, and the ports
    // after it were saved all the same.
    EXPECT_TRUE(after.PortConditions(2)->IsDamaged());
    EXPECT_FALSE(after.PortConditions(5)->IsDamaged());
}

TEST_F(HalviconCalDataTest, TheServoSectionPrintsBothPointsUnderTheLaterDate) {
    CCalData941 data(Config("DEMO-34"));
    SCalRecord941 r = SCalRecord941::Defaults();
    r.SetU32At(SCalRecord941::kServoHighDate, 1600000000);
    data.SetRecord(r);
    // Default points, worked by hand: ((982 + 1.05273505) x 65535.15625 - 64424508) x 4.9017e-6
    // is 3.2e-5, and 4095 gives 2^28 counts, that is 1000.0; the actual pressures of the default
    // counts are 0 and (2^28 - 64424508) x 4.901698e-6 = 1000.0.
    const std::string report = data.WriteServoValveReport();
    CDateTime date;
    date.SetTime(1600000000);
    EXPECT_EQ(report, "Servo Valve:\n    Date:              " + date.GetDateTimeText().ToUtf8() +
                          "\n    Low Point:      Nominal =    0.0      Actual =    0.0      High "
                          "Point:     Nominal = 1,000.0      Actual = 1,000.0  \n\n");
    ASSERT_TRUE(data.SaveToUnitFile());
}

TEST_F(HalviconProgramTest, AVacuumLevelCalibrationFromTheMenuLandsInTheUnitsCalibrationFile) {
    AddUnit(QStringLiteral("DEMO-6"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    QAction* calibrate = system->Menu()->findChild<QAction*>("HalviconCalVacuum");
    ASSERT_NE(calibrate, nullptr);
    // Calibrations are service work: grayed until service mode is on.
    emit system->Menu()->aboutToShow();
    EXPECT_FALSE(calibrate->isEnabled());
    ASSERT_TRUE(SetOptionKey(kOptionServiceMode));
    emit system->Menu()->aboutToShow();
    ASSERT_TRUE(calibrate->isEnabled());
    calibrate->trigger();
    Pump();
    auto* dialog = frame->findChild<CHLVCalDialog*>("HalviconCalVacuumDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->windowTitle().startsWith(QStringLiteral("Vacuum level calibration of")));
    // "Read" takes the unit's gauge reading (the simulated unit reads 0.001).
    dialog->ReadButton()->click();
    ASSERT_TRUE(
        AdvanceUntil([&] { return dialog->Field()->text() == QStringLiteral("0.0010"); }, 3000));
    dialog->Field()->setText(QStringLiteral("0.0500"));
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    Pump();
    // The unit calibrates, sends its new record, and the desktop's copy takes it with its date.
    CCalData941& data = system->Calibration().Data();
    ASSERT_TRUE(
        AdvanceUntil([&] { return data.Record().IsDateSetAt(SCalRecord941::kVacuumDate); }, 5000));
    EXPECT_FLOAT_EQ(data.Record().F32(SCalRecord941::kVacuumActual), 0.05f);
    EXPECT_EQ(system->Calibration().Pending(), CCalSystemHLV::kNone);
    EXPECT_TRUE(
        QFile::exists(QString::fromStdString(system->GetInstConfig()->GetCalibrationFileSpec())));
    bool noted = false;
    for (const auto& asked : sink->m_asked)
        noted = noted || asked.text.ToUtf8().find("vacuum gauge was calibrated at 0.0500 mmHg") !=
                             std::string::npos;
    for (const auto& line : sink->m_lines)
        noted = noted || line.ToUtf8().find("vacuum gauge was calibrated at 0.0500 mmHg") !=
                             std::string::npos;
    EXPECT_TRUE(noted);
    // The status report carries the calibration and the unit's start-up record.
    const std::string report = system->WriteStatusReport();
    EXPECT_NE(report.find("Vacuum Gauge:\n    Date:"), std::string::npos);
    EXPECT_NE(report.find("Start-up record of the unit"), std::string::npos);
    ClearOptionKey(kOptionServiceMode);
}

TEST_F(HalviconProgramTest, APressureResetSendsTheNominalRecordAndIsLoggedWhenTheUnitAnswers) {
    AddUnit(QStringLiteral("DEMO-3"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    ASSERT_TRUE(SetOptionKey(kOptionServiceMode));
    emit system->Menu()->aboutToShow();
    system->Menu()->findChild<QAction*>("HalviconCalPressure")->trigger();
    Pump();
    auto* dialog = frame->findChild<CHLVCalDialog*>("HalviconCalPressureDialog");
    ASSERT_NE(dialog, nullptr);
    // Scaling is the default choice; choosing the reset turns the pressure field off.
    EXPECT_TRUE(dialog->Field()->isEnabled());
    dialog->ResetChoice()->click();
    EXPECT_FALSE(dialog->Field()->isEnabled());
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(system->Calibration().Pending(), CCalSystemHLV::kPressureReset);
    Pump();
    // The unit's next record completes the reset (the simulated unit keeps its own record, which
    // is older: the desktop's dated copy goes back to it).
    ASSERT_TRUE(AdvanceUntil(
        [&] { return system->Calibration().Pending() == CCalSystemHLV::kNone; }, 5000));
    bool noted = false;
    for (const auto& line : sink->m_lines)
        noted = noted || line.ToUtf8().find("was reset to its nominal offset and scale") !=
                             std::string::npos;
    for (const auto& asked : sink->m_asked)
        noted = noted || asked.text.ToUtf8().find("was reset to its nominal offset and scale") !=
                             std::string::npos;
    EXPECT_TRUE(noted);
    ClearOptionKey(kOptionServiceMode);
}

TEST_F(HalviconProgramTest, TheCalibrationIsExportedAndRestoredAndABadFileChangesNothing) {
    AddUnit(QStringLiteral("DEMO-2"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    CCalData941& data = system->Calibration().Data();
    SCalRecord941 dated = data.Record();
    dated.SetU32At(SCalRecord941::kVacuumDate, 1600000000);
    dated.SetF32(SCalRecord941::kVacuumActual, 0.02f);
    data.SetRecord(dated);
    const std::string exported = home.filePath("exported.dat").toStdString();
    system->SaveCalibration(exported);
    ASSERT_TRUE(QFile::exists(QString::fromStdString(exported)));

    // Another calibration meanwhile; the restore brings the exported one back.
    SCalRecord941 other = dated;
    other.SetF32(SCalRecord941::kVacuumActual, 0.5f);
    data.SetRecord(other);
    system->LoadCalibration(exported);
    EXPECT_FLOAT_EQ(data.Record().F32(SCalRecord941::kVacuumActual), 0.02f);

    // A file that cannot be opened leaves the record as it was.
    system->LoadCalibration(home.filePath("none.dat").toStdString());
    EXPECT_FLOAT_EQ(data.Record().F32(SCalRecord941::kVacuumActual), 0.02f);
    EXPECT_EQ(data.Record().U32At(SCalRecord941::kVacuumDate), 1600000000u);
}

// The chosen file reads, but the unit's own calibration file cannot be written (a folder stands
// in its place): the warning names the chosen file, shortened to 54 characters, and the record
// stays as it was before the restore.
TEST_F(HalviconProgramTest, ARestoreThatCannotWriteTheUnitsFileNamesTheChosenFile) {
    AddUnit(QStringLiteral("DEMO-33"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    CCalData941& data = system->Calibration().Data();
    SCalRecord941 exported = data.Record();
    exported.SetU32At(SCalRecord941::kVacuumDate, 1600000000);
    exported.SetF32(SCalRecord941::kVacuumActual, 0.02f);
    data.SetRecord(exported);
    const QString folder =
        home.filePath(QStringLiteral("calibrations kept for the service engineer of the lab"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string chosen = (folder + QStringLiteral("/exported.dat")).toStdString();
    system->SaveCalibration(chosen);
    ASSERT_TRUE(QFile::exists(QString::fromStdString(chosen)));
    SCalRecord941 before = exported;
    before.SetF32(SCalRecord941::kVacuumActual, 0.5f);
    data.SetRecord(before);

    const QString own = QString::fromStdString(system->GetInstConfig()->GetCalibrationFileSpec());
    QFile::remove(own);
    ASSERT_TRUE(QDir().mkpath(own));
    sink->m_asked.clear();
    system->LoadCalibration(chosen);
    EXPECT_FLOAT_EQ(data.Record().F32(SCalRecord941::kVacuumActual), 0.5f);
    const std::string prefix = "The calibration file ", suffix = " cannot be written.";
    std::string warned;
    for (const auto& asked : sink->m_asked)
        if (asked.text.ToUtf8().rfind(prefix, 0) == 0) warned = asked.text.ToUtf8();
    ASSERT_FALSE(warned.empty()) << "warning 2276";
    ASSERT_GT(warned.size(), prefix.size() + suffix.size());
    const std::string path =
        warned.substr(prefix.size(), warned.size() - prefix.size() - suffix.size());
    EXPECT_LE(QString::fromStdString(path).size(), 54) << path;
    EXPECT_NE(path.find("exported.dat"), std::string::npos) << path;
    EXPECT_EQ(path.find("calDEMO-33"), std::string::npos) << path;
    QDir(own).removeRecursively();
}

// A calibration or a service test holds the whole unit as a run on a port does: while either is
// open the unit is not offered for removal, the configuration dialog's Remove is disabled, and
// no calibration can start beside it; once it ends all come back. The calibration's monitor
// gives the unit's pressure with its unit.
TEST_F(HalviconProgramTest, ACalibrationOrAServiceTestHoldsTheUnitAgainstRemovalAndASecondOne) {
    AddUnit(QStringLiteral("DEMO-31"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    ASSERT_TRUE(SetOptionKey(kOptionServiceMode));
    QMenu* menu = system->Menu();
    const auto action = [menu](const char* name) {
        emit menu->aboutToShow();
        return menu->findChild<QAction*>(name);
    };
    // What the user finds: the calibration commands, the configuration dialog's Remove, the
    // Remove dialog's list.
    const auto expectHeld = [&](bool held, const char* by) {
        SCOPED_TRACE(by);
        for (const char* name : {"HalviconCalServo", "HalviconCalVacuum", "HalviconCalPressure"})
            EXPECT_EQ(action(name)->isEnabled(), !held) << name;
        action("HalviconConfiguration")->trigger();
        Pump();
        auto* config = frame->findChild<CHLVConfigDialog*>("HalviconConfigDialog");
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->RemoveButton()->isEnabled(), !held);
        config->reject();
        DropClosedWindows();
        emit Popup()->aboutToShow();
        PopupAction("HalviconRemove")->trigger();
        Pump();
        auto* remove = frame->findChild<CHLVRemoveDialog*>("HalviconRemoveDialog");
        ASSERT_NE(remove, nullptr);
        EXPECT_EQ(remove->Units()->count(), held ? 0 : 1);
        remove->reject();
        DropClosedWindows();
    };
    expectHeld(false, "idle");

    struct SUnitBack {
        ~SUnitBack() { CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 34); }
    } back;
    CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 32);  // kPa
    QAction* zero = action("HalviconCalZero");
    ASSERT_TRUE(zero->isEnabled());
    zero->trigger();
    Pump();
    CWizConfMon* controller = system->CalibrationWizard(0);
    auto* window = dynamic_cast<CHLVCalWizardFrame*>(controller->GetFrame());
    ASSERT_NE(window, nullptr);
    expectHeld(true, "the zero calibration's confirm page");
    window->Bar()->Button(0)->click();
    Pump();
    ASSERT_EQ(controller->Wizard()->GetPhase(), CWizConfMonWizard::ePhaseRunning)
        << "its own hold does not keep it from starting";
    QPointer<CHLVCalWizardPage> page = dynamic_cast<CHLVCalWizardPage*>(window->View()->Content());
    ASSERT_NE(page, nullptr);
    // The unit's clock stands while the user looks.
    expectHeld(true, "the running zero calibration");
    QString pressure;
    AdvanceUntil(
        [&] {
            if (page) pressure = page->Pressure()->text();
            return !page || !pressure.isEmpty();
        },
        3000);
    EXPECT_TRUE(pressure.endsWith(QStringLiteral(" kPa"))) << pressure.toStdString();
    ASSERT_TRUE(AdvanceUntil(
        [&] { return controller->Wizard()->GetPhase() == CWizConfMonWizard::ePhaseIdle; }, 20000));
    DropClosedWindows();
    expectHeld(false, "after the calibration");

    // A run on one of its ports holds the unit against a service test as well.
    QAction* serviceTest = action("HalviconServiceTest");
    system->GetInstConfig()->SetPortInUse(2);
    EXPECT_FALSE(action("HalviconServiceTest")->isEnabled()) << "beside a run on a port";
    system->GetInstConfig()->ClearPortInUse(2);
    ASSERT_TRUE(action("HalviconServiceTest")->isEnabled());
    serviceTest->trigger();
    Pump();
    ASSERT_NE(system->ServiceTest(CInstrumentSystem941::kServiceTestMode)->GetFrame(), nullptr);
    EXPECT_FALSE(action("HalviconCalZero")->isEnabled());
    expectHeld(true, "the service test's window");
    ClearOptionKey(kOptionServiceMode);
}

TEST_F(HalviconProgramTest, TheSchematicFollowsTheUnitAndItsValvesHeatersAndServoActOnIt) {
    CInstrumentSystem941* system = AddUnitAndOpenSchematic(QStringLiteral("DEMO-11"));
    ASSERT_NE(system, nullptr);
    QWidget* window = system->ManualControlWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Unit 1 Instrument"));
    EXPECT_GE(window->width(), 78 * 8);
    CManualControlViewHLV* view = system->ManualControlView();
    ASSERT_NE(view, nullptr);
    // The simulated unit stands at atmosphere: the transducer's 759.12 shows, the vacuum gauge
    // (759.1234) means nothing there and stays empty.
    ASSERT_NE(view->Text('B', 2), nullptr);
    EXPECT_EQ(view->Text('B', 2)->GetText().ToQString().trimmed(), QStringLiteral("759.12"));
    EXPECT_TRUE(view->Text('B', 1)->GetText().IsEmpty());
    EXPECT_EQ(view->Text('O', 2)->GetText().ToUtf8(), "Backfill");
    // Port 3's heater is on at 280 C in the simulated unit (shown in the user's unit).
    CMCCtrlHLVHeater* heater = view->Heater(3);
    ASSERT_NE(heater, nullptr);
    EXPECT_TRUE(heater->IsOn());
    EXPECT_EQ(heater->TemperatureText().ToUtf8(),
              DHLVHeaterTemp::Formatter().FormatDisplayText(280.0).ToUtf8());

    std::shared_ptr<CDemoPhysical941> unit = DemoUnitFor("DEMO-11", {});
    using SFull = CComHLVManTypes::SHLVFullStatus;
    // A double-click on the closed port valve M1 opens the unit's valve 0.
    CMCCtrlValve941* valve = view->Valve(1);
    ASSERT_NE(valve, nullptr);
    EXPECT_EQ(valve->GetFrame(), 0);
    valve->Activate(view);
    Advance(1500);
    EXPECT_EQ(unit->ManualEnd().status.U32At(SFull::Port(0, SFull::PortValve)), 1u);
    EXPECT_EQ(valve->GetFrame(), 1);
    // A double-click on an on heater switches it off.
    heater->Activate(view);
    Advance(1500);
    EXPECT_EQ(unit->ManualEnd().status.U32At(SFull::Port(2, SFull::HeaterOn)), 0u);
    EXPECT_FALSE(heater->IsOn());
    EXPECT_TRUE(heater->TargetText().IsEmpty());
    // Fully opening the servo valve sends a negative target, which reaches the view as 0.
    CMCCtrlServoValve941* servo = view->Servo();
    ASSERT_NE(servo, nullptr);
    servo->ThirdAction();
    Advance(1500);
    EXPECT_LT(HLVF32At(unit->ManualEnd().status, SFull::kServoTarget), 0.0f);
    EXPECT_EQ(servo->GetTarget(), 0.0);
}

// What a right-click on a schematic control offers, and the command the user picks from it.
struct SHLVMenuPick {
    uint16_t menuId = 0;
    std::vector<SMCMenuItem> items;
    uint16_t choose = 0;
};

class CHLVMenuRunnerScope {
public:
    explicit CHLVMenuRunnerScope(SHLVMenuPick& pick) {
        CManualControlViewBase::SetMenuRunner([&pick](CMCMenu& menu, QPoint) {
            pick.menuId = menu.GetId();
            pick.items = menu.Items();
            return pick.choose;
        });
    }
    ~CHLVMenuRunnerScope() { CManualControlViewBase::SetMenuRunner({}); }
    CHLVMenuRunnerScope(const CHLVMenuRunnerScope&) = delete;
    CHLVMenuRunnerScope& operator=(const CHLVMenuRunnerScope&) = delete;
};

TEST_F(HalviconProgramTest, AHeatersPopupMenuSwitchesItOffAndOnThroughItsDialog) {
    CInstrumentSystem941* system = AddUnitAndOpenSchematic(QStringLiteral("DEMO-13"));
    ASSERT_NE(system, nullptr);
    CManualControlViewHLV* view = system->ManualControlView();
    ASSERT_NE(view, nullptr);
    QWidget* canvas = view->GetWnd();
    ASSERT_NE(canvas, nullptr);
    // Port 3's heater is on in the simulated unit.
    CMCCtrlHLVHeater* heater = view->Heater(3);
    ASSERT_NE(heater, nullptr);
    ASSERT_TRUE(heater->IsOn());
    const QPoint onHeater = heater->GetPosition() + QPoint(4, 4);
    std::shared_ptr<CDemoPhysical941> unit = DemoUnitFor("DEMO-13", {});
    using SFull = CComHLVManTypes::SHLVFullStatus;

    SHLVMenuPick pick;
    CHLVMenuRunnerScope runner(pick);
    // An on heater offers both commands; "Switch off" sends the unit its off command.
    pick.choose = CMCCtrlHLVHeater::kCmdSwitchOff;
    QTest::mouseClick(canvas, Qt::RightButton, {}, onHeater);
    EXPECT_EQ(pick.menuId, CMCCtrlHLVHeater::kMenu);
    ASSERT_EQ(pick.items.size(), 2u);
    EXPECT_EQ(pick.items[0].command, CMCCtrlHLVHeater::kCmdSwitchOn);
    EXPECT_EQ(pick.items[0].text.ToUtf8(), "Switch on...");
    EXPECT_TRUE(pick.items[0].enabled);
    EXPECT_EQ(pick.items[1].command, CMCCtrlHLVHeater::kCmdSwitchOff);
    EXPECT_EQ(pick.items[1].text.ToUtf8(), "Switch off");
    EXPECT_TRUE(pick.items[1].enabled);
    Advance(1500);
    EXPECT_EQ(unit->ManualEnd().status.U32At(SFull::Port(2, SFull::HeaterOn)), 0u);
    ASSERT_FALSE(heater->IsOn());

    // An off heater greys "Switch off"; "Switch on..." asks for the target and the ramp. A ramp
    // beyond the unit's 0.1-10 keeps the dialog open with the limits.
    QString title, units, refused;
    bool keptOpen = false;
    QTimer::singleShot(0, [&] {
        QDialog* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("HalviconHeaterDialog") && w->isVisible())
                box = qobject_cast<QDialog*>(w);
        if (!box) return;
        title = box->windowTitle();
        units = box->findChild<QLabel*>("HalviconHeaterUnits")->text();
        auto* target = box->findChild<QLineEdit*>("HalviconHeaterTarget");
        target->clear();
        // 150 C in the user's temperature unit.
        QTest::keyClicks(target,
                         DHLTempTarget::Formatter().FormatEditText(150.0).ToQString().trimmed());
        auto* ramp = box->findChild<QLineEdit*>("HalviconHeaterRamp");
        auto* ok = box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        ramp->clear();
        QTest::keyClicks(ramp, QStringLiteral("50"));
        ok->click();
        keptOpen = box->isVisible();
        refused = box->findChild<QLabel*>("HalviconHeaterError")->text();
        ramp->clear();
        QTest::keyClicks(ramp, QStringLiteral("5"));
        ok->click();
    });
    pick.choose = CMCCtrlHLVHeater::kCmdSwitchOn;
    QTest::mouseClick(canvas, Qt::RightButton, {}, onHeater);
    ASSERT_EQ(pick.items.size(), 2u);
    EXPECT_TRUE(pick.items[0].enabled);
    EXPECT_FALSE(pick.items[1].enabled);
    EXPECT_EQ(title, QStringLiteral("Heater 3"));
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(refused,
              QStringLiteral("The value is out of range. Enter a value from 0.1 to 10.0."));
    EXPECT_EQ(units, QStringLiteral("Temperatures in ") +
                         DHLTempTarget::Formatter().GetUnitsText().ToQString());
    Advance(1500);
    EXPECT_EQ(unit->ManualEnd().status.U32At(SFull::Port(2, SFull::HeaterOn)), 1u);
    EXPECT_FLOAT_EQ(HLVF32At(unit->ManualEnd().status, SFull::Port(2, SFull::TargetTemperature)),
                    150.0f);
    EXPECT_FLOAT_EQ(HLVF32At(unit->ManualEnd().status, SFull::Port(2, SFull::RampRate)), 5.0f);
    EXPECT_TRUE(heater->IsOn());
    EXPECT_EQ(heater->RampText().ToUtf8(), "5.0");
}

TEST_F(HalviconProgramTest, OnlyTheFirstHeaterNamesItsThreeBoxes) {
    CInstrumentSystem941* system = AddUnitAndOpenSchematic(QStringLiteral("DEMO-14"));
    ASSERT_NE(system, nullptr);
    CManualControlViewHLV* view = system->ManualControlView();
    ASSERT_NE(view, nullptr);
    CMCCtrlHLVHeater* first = view->Heater(1);
    ASSERT_NE(first, nullptr);
    std::vector<std::string> names;
    for (const CStr& text : first->LabelTexts()) names.push_back(text.ToUtf8());
    EXPECT_EQ(names, (std::vector<std::string>{"Temperature", "Target", "Ramp rate"}));
    for (int n = 2; n <= 6; ++n) EXPECT_TRUE(view->Heater(n)->LabelTexts().empty()) << n;

    // The names are drawn on the blank left of heater 1's boxes, where nothing else is.
    const QImage drawn = view->GetWnd()->grab().toImage();
    const QPoint at = first->GetPosition();
    const int top = at.y() + first->GetSize().height() - 8;
    int ink = 0;
    for (int y = top; y < top + 42 && y < drawn.height(); ++y)
        for (int x = std::max(0, at.x() - 88); x < at.x() - 6; ++x)
            if (qGray(drawn.pixel(x, y)) < 128) ++ink;
    EXPECT_GT(ink, 30);
}

TEST_F(HalviconProgramTest, TheConfigurationDialogShowsTheCalibrationTheUnitsRecordHolds) {
    AddUnit(QStringLiteral("DEMO-15"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    using R = SCalRecord941;
    R r = R::Defaults();
    r.SetU32At(R::kOffsetDate, 1600000000);
    r.SetU32At(R::kScaleDate, 1600000000);
    r.SetU32At(R::kServoLowDate, 1500000000);
    r.SetU32At(R::kServoHighDate, 1600000100);
    // By hand: 2,040,000 counts above the nominal offset are 2,040,000 x 4.901698e-6 = 9.9995
    // (shown as 10.00); a scale 1.0123 times the nominal one is 101.23 %.
    r.SetF32(R::kPressureOffset, 66464508.0f);
    r.SetF32(R::kPressureScale, 4.901698e-6f * 1.0123f);
    system->Calibration().Data().SetRecord(r);

    system->Menu()->findChild<QAction*>("HalviconConfiguration")->trigger();
    Pump();
    auto* dialog = frame->findChild<CHLVConfigDialog*>("HalviconConfigDialog");
    ASSERT_NE(dialog, nullptr);
    const auto shown = [&](unsigned id) {
        QWidget* c = FindControl(dialog, static_cast<int>(id));
        return c ? GetWindowText(c).toStdString() : std::string("(no control)");
    };
    const auto dateText = [](uint32_t seconds) {
        CDateTime date;
        date.SetTime(seconds);
        return date.GetDateTimeText().ToUtf8();
    };
    EXPECT_EQ(shown(CCalData941::kFieldOffsetDate), dateText(1600000000));
    EXPECT_EQ(QString::fromStdString(shown(CCalData941::kFieldOffset)).trimmed(), "10.00");
    EXPECT_EQ(shown(CCalData941::kFieldScaleDate), dateText(1600000000));
    EXPECT_EQ(shown(CCalData941::kFieldScale), "101.23 %");
    EXPECT_EQ(shown(CCalData941::kFieldVacuumDate), "");
    // The servo valve is dated by the later of its two points.
    EXPECT_EQ(shown(CCalData941::kFieldServoDate), dateText(1600000100));
    dialog->reject();
    Pump();
}

TEST_F(HalviconProgramTest, AZeroCalibrationWizardRunsOnTheUnitAndItsStampedRecordIsKept) {
    AddUnit(QStringLiteral("DEMO-12"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    emit system->Menu()->aboutToShow();
    QAction* zero = system->Menu()->findChild<QAction*>("HalviconCalZero");
    ASSERT_NE(zero, nullptr);
    ASSERT_TRUE(zero->isEnabled());
    zero->trigger();
    Pump();
    CWizConfMon* controller = system->CalibrationWizard(0);
    ASSERT_NE(controller, nullptr);
    auto* window = dynamic_cast<CHLVCalWizardFrame*>(controller->GetFrame());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->Bar(), nullptr);
    // The window opens with room for its page (65 average characters by 22 lines of the dialog
    // font), not as a bare title bar.
    const QFontMetrics fm(GetDialogFont());
    EXPECT_GE(window->Window()->width(), 65 * fm.averageCharWidth());
    EXPECT_GE(window->Window()->height(), 22 * fm.lineSpacing());
    // ... and inside the main window's area, its buttons in reach.
    QWidget* outer = window->Window()->Outer();
    ASSERT_NE(outer->parentWidget(), nullptr);
    EXPECT_TRUE(outer->parentWidget()->rect().contains(outer->geometry()))
        << outer->geometry().y() << "+" << outer->height() << " in "
        << outer->parentWidget()->height();
    auto* page = dynamic_cast<CHLVCalWizardPage*>(window->View()->Content());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->findChild<QLabel*>("HalviconCalWizardText")->text().contains("zeroes"));

    // Start: the unit runs its one-instruction script; the page follows its pressure. While it
    // runs, the program is registered to start again after a reboot.
    EXPECT_FALSE(IsRunOnceHeld());
    window->Bar()->Button(0)->click();
    Pump();
    EXPECT_EQ(controller->Wizard()->GetPhase(), CWizConfMonWizard::ePhaseRunning);
    EXPECT_TRUE(system->GetInstConfig()->IsBusy());
    EXPECT_TRUE(IsRunOnceHeld());
    // The unit zeroes and leaves the date to the desktop: the record is taken, stamped and kept.
    CCalData941& data = system->Calibration().Data();
    ASSERT_TRUE(
        AdvanceUntil([&] { return data.Record().IsDateSetAt(SCalRecord941::kOffsetDate); }, 20000));
    EXPECT_FLOAT_EQ(data.Record().F32(SCalRecord941::kPressureOffset),
                    SCalRecord941::kNominalOffset);
    ASSERT_TRUE(AdvanceUntil(
        [&] { return controller->Wizard()->GetPhase() == CWizConfMonWizard::ePhaseIdle; }, 10000));
    EXPECT_FALSE(system->GetInstConfig()->IsBusy());
    EXPECT_FALSE(IsRunOnceHeld());
    bool noted = false;
    for (const auto& line : sink->m_lines)
        noted = noted || line.ToUtf8().find("was zeroed") != std::string::npos;
    for (const auto& asked : sink->m_asked)
        noted = noted || asked.text.ToUtf8().find("was zeroed") != std::string::npos;
    EXPECT_TRUE(noted);
}

TEST_F(HalviconProgramTest, RampRatesBeyondTheUnitsRangeAreLimitedWithOneNotePerStart) {
    // The unit heats at 0.1 to 10 C/min: 15 and 50 are sent as 10, 0.05 as 0.1.
    const CFileSpec a = MakeSample(QStringLiteral("fast.SMP"), {15, 5, 50});
    const CFileSpec b = MakeSample(QStringLiteral("slow.SMP"), {0.05, 2, 10});
    AddUnit(QStringLiteral("DEMO-5"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    sink->m_asked.clear();
    StartTwo(*FindHalviconSystem(0), a, b);
    std::shared_ptr<CDemoPhysical941> unit = DemoUnitFor("DEMO-5", {});
    unit->PumpNow();
    // The unit's heating steps (code 13) carry stage, stage count, ramp rate and soak.
    auto ramps = [&](unsigned port) {
        std::vector<float> found;
        for (const auto& step : unit->OperationEnd().Steps(port))
            if (step.code == 13) found.push_back(step.param[2]);
        return found;
    };
    EXPECT_EQ(ramps(1), (std::vector<float>{10.0f, 5.0f, 10.0f}));
    EXPECT_EQ(ramps(4), (std::vector<float>{0.1f, 2.0f, 10.0f}));
    int notes = 0;
    for (const auto& asked : sink->m_asked)
        if (asked.text.ToUtf8().find("out of range") != std::string::npos) ++notes;
    EXPECT_EQ(notes, 1);
}

// Units configured before the program starts, in sections 2 and 4 with a wrong count.
class HalviconConfiguredTest : public HalviconProgramTest {
protected:
    HalviconConfiguredTest() {
        prepare = [](CProfileFile& settings) {
            settings.WriteString(CStr(u"Halvicon 2"), CStr(u"Serial"), CStr(u"DEMO-B"));
            settings.WriteString(CStr(u"Halvicon 4"), CStr(u"Serial"), CStr(u"DEMO-D"));
            settings.WriteInt(CStr(u"private"), CStr(u"Halvicons"), 5);
        };
    }
    std::string Serial(int unit) {
        CStr value;
        app->Defaults()->GetSettingsProfile()->ReadString(
            CStr::FromUtf8("Halvicon " + std::to_string(unit)), CStr(u"Serial"), value, 512,
            CStr());
        return value.ToUtf8();
    }
};

TEST_F(HalviconConfiguredTest, TheConfiguredUnitsMoveUpAndStartOneAfterAnother) {
    // The sections move to units 1 and 2 in their order, and the count follows them.
    EXPECT_EQ(Serial(1), "DEMO-B");
    EXPECT_EQ(Serial(2), "DEMO-D");
    EXPECT_EQ(Serial(4), "");
    int32_t count = 0;
    app->Defaults()->GetSettingsProfile()->ReadInt(CStr(u"private"), CStr(u"Halvicons"), count, 0);
    EXPECT_EQ(count, 2);
    ASSERT_TRUE(AdvanceUntil(
        [] { return FindHalviconSystem(0) != nullptr && FindHalviconSystem(1) != nullptr; },
        30000));
    EXPECT_EQ(FindHalviconSystem(0)->GetInstConfig()->GetSerialNumber(), "DEMO-B");
    EXPECT_EQ(FindHalviconSystem(1)->GetInstConfig()->GetSerialNumber(), "DEMO-D");
    // Their menus sit in unit order before Add and Remove.
    const QList<QAction*> items = Popup()->actions();
    const auto first = items.indexOf(FindHalviconSystem(0)->Menu()->menuAction());
    const auto second = items.indexOf(FindHalviconSystem(1)->Menu()->menuAction());
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(FindHalviconSystem(1)->Menu()->title(), QStringLiteral("Halvicon 2"));
}

TEST_F(HalviconConfiguredTest, RemovingAUnitTakesItsMenuAndItsSectionAway) {
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(1) != nullptr; }, 30000));
    emit Popup()->aboutToShow();
    QAction* remove = PopupAction("HalviconRemove");
    ASSERT_TRUE(remove->isEnabled());
    remove->trigger();
    Pump();
    QPointer<CHLVRemoveDialog> dialog = frame->findChild<CHLVRemoveDialog*>("HalviconRemoveDialog");
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->Units()->count(), 2);
    EXPECT_EQ(dialog->Units()->item(0)->text(), QStringLiteral("Halvicon 1 (DEMO-B)"));
    // While the dialog is open the chain is busy: Add and Remove are grey.
    emit Popup()->aboutToShow();
    EXPECT_FALSE(PopupAction("HalviconAdd")->isEnabled());
    dialog->Units()->setCurrentRow(0);
    dialog->findChild<QPushButton*>("HalviconRemoveUnit")->click();
    Pump();
    EXPECT_EQ(FindHalviconSystem(0), nullptr);
    EXPECT_NE(FindHalviconSystem(1), nullptr);  // unit numbers stay while the program runs
    EXPECT_EQ(Serial(1), "");
    EXPECT_TRUE(!dialog || !dialog->isVisible());  // the dialog closes with the removal
    EXPECT_EQ(Popup()->findChild<QMenu*>("HalviconUnit1"), nullptr);
    for (QAction* a : Popup()->actions())
        EXPECT_FALSE(a->menu() && a->menu()->title() == QStringLiteral("Halvicon 1"));
}

TEST_F(HalviconProgramTest, AUnitThatCannotBeAddedSaysWhy) {
    // Without the computer's own address no address is free for a unit on the network: the
    // user is told what to do, with no empty brackets where the address would be; a
    // demonstration unit needs none.
    sink->m_asked.clear();
    AddUnit(QStringLiteral("12345"));
    ASSERT_EQ(sink->m_asked.size(), 1u);
    const std::string told = sink->m_asked[0].text.ToUtf8();
    EXPECT_NE(told.find("No instrument address is free"), std::string::npos) << told;
    EXPECT_NE(told.find("Check that the unit is connected"), std::string::npos) << told;
    EXPECT_NE(told.find("serial number starting with \"demo\" (for example DEMO1)"),
              std::string::npos)
        << told;
    EXPECT_EQ(told.find("()"), std::string::npos) << told;
    EXPECT_EQ(CHalviconChain::Get()->UnitCount(), 0);
    // Four units fill every place: Add is grey, and a fifth is refused.
    for (const char* serial : {"demo 1", "demo 2", "demo 3", "demo 4"})
        EXPECT_TRUE(CHalviconChain::Get()->AddUnit(serial)) << serial;
    emit Popup()->aboutToShow();
    EXPECT_FALSE(PopupAction("HalviconAdd")->isEnabled());
    sink->m_asked.clear();
    EXPECT_FALSE(CHalviconChain::Get()->AddUnit("demo 5"));
    ASSERT_EQ(sink->m_asked.size(), 1u);
    EXPECT_NE(sink->m_asked[0].text.ToUtf8().find("demo 5 is not added"), std::string::npos);
}

TEST_F(HalviconProgramTest, PortsAreEvacuatedAndBackfilledFromTheUnitsMenu) {
    AddUnit(QStringLiteral("DEMO-6"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    std::shared_ptr<CDemoPhysical941> unit = DemoUnitFor("DEMO-6", {});
    NEvacBackfill::CConfirmView* evac = OpenEvacBackfill(*system, true);
    ASSERT_NE(evac, nullptr);
    // The function's window: its caption names the unit, its size is 67 average characters by
    // 23 lines of the dialog font.
    CEvacBackfillWizardFrame* window = EvacBackfillWindow(*system, true);
    EXPECT_EQ(window->Window()->findChild<QLabel*>("HalviconEvacBackfillCaption")->text(),
              QStringLiteral("Evacuate ports of Halvicon 1"));
    const QFontMetrics fm(GetDialogFont());
    EXPECT_GE(window->Window()->width(), 67 * fm.averageCharWidth());
    EXPECT_GE(window->Window()->height(), 23 * fm.lineSpacing());
    QPushButton* start = EvacBackfillStart(*system, true);
    ASSERT_NE(start, nullptr);
    // Start waits for a port; the other run commands wait for this function.
    EXPECT_FALSE(start->isEnabled());
    emit system->Menu()->aboutToShow();
    EXPECT_FALSE(system->Menu()->findChild<QAction*>("HalviconDegas")->isEnabled());
    EXPECT_FALSE(system->Menu()->findChild<QAction*>("HalviconBackfill")->isEnabled());
    EXPECT_TRUE(system->Menu()->findChild<QAction*>("HalviconEvacuate")->isEnabled());
    // The vacuum unit offers no gas choice.
    EXPECT_TRUE(evac->Gases()->isHidden());
    EXPECT_TRUE(evac->GasLabel()->isHidden());
    ASSERT_EQ(evac->Fields().size(), 3u);
    // A rate beyond the unit's 1 to 50 mmHg/s cannot be entered: it stays at the limit.
    evac->Fields()[0]->setValue(75);
    EXPECT_EQ(evac->Fields()[0]->value(), 50.0);
    evac->Fields()[0]->setValue(7.5);
    evac->Fields()[1]->setValue(12);
    evac->Fields()[2]->setValue(0.02);
    evac->PortBox(2)->setChecked(true);
    evac->PortBox(5)->setChecked(true);
    ASSERT_TRUE(start->isEnabled());
    start->click();
    Pump();
    unit->PumpNow();
    EXPECT_TRUE(system->GetInstConfig()->IsPortInUse(2));
    EXPECT_TRUE(system->GetInstConfig()->IsPortInUse(5));
    // The function ended with its start.
    EXPECT_EQ(system->EvacBackfillWizard(true)->Wizard()->GetPhase(),
              CWizConfMonWizard::ePhaseIdle);
    // The unit got the values: its evacuation steps carry them (code 10: rate and unrestricted
    // evacuation, code 11: the vacuum level).
    bool seen10 = false, seen11 = false;
    for (const auto& step : unit->OperationEnd().Steps(5)) {
        if (step.code == 10) {
            seen10 = true;
            EXPECT_FLOAT_EQ(step.param[0], 7.5f);
            EXPECT_FLOAT_EQ(step.param[1], 12.0f);
        } else if (step.code == 11) {
            seen11 = true;
            EXPECT_FLOAT_EQ(step.param[0], 0.02f);
        }
    }
    EXPECT_TRUE(seen10 && seen11);

    // Backfill port 1 while the evacuation runs; ports in use cannot be chosen.
    NEvacBackfill::CConfirmView* backfill = OpenEvacBackfill(*system, false);
    ASSERT_NE(backfill, nullptr);
    EXPECT_FALSE(backfill->PortBox(2)->isEnabled());
    // The unit's servo valve reaches 925 mmHg at most: the field stops there.
    ASSERT_EQ(backfill->Fields().size(), 1u);
    EXPECT_EQ(backfill->Fields()[0]->maximum(), 925.0);
    EXPECT_EQ(backfill->Fields()[0]->value(), 760.0);
    backfill->Fields()[0]->setValue(500);
    backfill->PortBox(0)->setChecked(true);
    EvacBackfillStart(*system, false)->click();
    Pump();
    unit->PumpNow();
    EXPECT_TRUE(system->GetInstConfig()->IsPortInUse(0));
    // All three runs end and free their ports; no sample record was touched.
    ASSERT_TRUE(AdvanceUntil(
        [&] {
            return !system->GetInstConfig()->IsPortInUse(0) &&
                   !system->GetInstConfig()->IsPortInUse(2) &&
                   !system->GetInstConfig()->IsPortInUse(5);
        },
        60000));
    for (int p = 0; p < 6; ++p) EXPECT_FALSE(system->Degas()->Samples().Port(p).IsOccupied());

    // Opened again, each function offers what it last started with, and no port.
    evac = OpenEvacBackfill(*system, true);
    ASSERT_NE(evac, nullptr);
    EXPECT_EQ(evac->Fields()[0]->value(), 7.5);
    EXPECT_EQ(evac->Fields()[1]->value(), 12.0);
    EXPECT_FALSE(evac->PortBox(2)->isChecked());
    // Closing it without a start frees the unit's other commands.
    EvacBackfillWindow(*system, true)->Bar()->Button(3)->click();
    Pump();
    emit system->Menu()->aboutToShow();
    EXPECT_TRUE(system->Menu()->findChild<QAction*>("HalviconDegas")->isEnabled());
    backfill = OpenEvacBackfill(*system, false);
    ASSERT_NE(backfill, nullptr);
    EXPECT_EQ(backfill->Fields()[0]->value(), 500.0);
    // They are kept with the function's state in the unit's file of saved records for the next
    // connection: the state's version and phase (open), the function's version, the conditions,
    // then a flag per port.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(LoadSettingsSubset(system->GetInstConfig()->GetSettingsFileSpec(),
                                   CDegasSystem941::kBackfillStateRecord, bytes));
    CInStream in(bytes.data(), bytes.size());
    EXPECT_EQ(in.GetU8(), 1);
    EXPECT_EQ(in.GetI32(), CWizConfMonWizard::ePhaseConfirm);
    EXPECT_EQ(in.GetU8(), 1);
    NEvacBackfill::CCond stored;
    ASSERT_NE(stored.Read(in), 0);
    EXPECT_EQ(stored.backfillPressure, 500.0);
    EXPECT_EQ(in.Remaining(), 12u);
}

TEST_F(HalviconProgramTest, AnEvacuationOfAPortTakenMeanwhileStartsNothingAndNamesThePort) {
    AddUnit(QStringLiteral("DEMO-43"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    std::shared_ptr<CDemoPhysical941> unit = DemoUnitFor("DEMO-43", {});
    NEvacBackfill::CConfirmView* evac = OpenEvacBackfill(*system, true);
    ASSERT_NE(evac, nullptr);
    evac->PortBox(1)->setChecked(true);
    evac->PortBox(4)->setChecked(true);
    // The operator starts port 5 at the unit while the page is open.
    using SFull = CComHLVManTypes::SHLVFullStatus;
    unit->ManualEnd().status.SetU32At(16, 1);
    unit->ManualEnd().status.SetU32At(SFull::Port(4, SFull::RequestFlag), 1);
    ASSERT_TRUE(AdvanceUntil([&] { return system->GetInstConfig()->IsPortInUse(4); }, 5000));
    sink->m_asked.clear();
    EvacBackfillStart(*system, true)->click();
    Pump();
    unit->PumpNow();
    // Port 5 is named; nothing is sent, not even for port 2; the page stays with port 2 chosen
    // and port 5 out of reach.
    EXPECT_TRUE(Told(*sink, "Port 5 was taken since it was chosen"));
    EXPECT_FALSE(Told(*sink, "Port 2 "));
    EXPECT_FALSE(system->GetInstConfig()->IsPortInUse(1));
    EXPECT_TRUE(unit->OperationEnd().Steps(1).empty());
    EXPECT_EQ(system->EvacBackfillWizard(true)->Wizard()->GetPhase(),
              CWizConfMonWizard::ePhaseConfirm);
    EXPECT_TRUE(evac->PortBox(1)->isChecked());
    EXPECT_FALSE(evac->PortBox(4)->isChecked());
    EXPECT_FALSE(evac->PortBox(4)->isEnabled());
    // Start again: port 2 goes.
    EvacBackfillStart(*system, true)->click();
    Pump();
    EXPECT_TRUE(system->GetInstConfig()->IsPortInUse(1));
}

TEST_F(HalviconProgramTest, BackfillConditionsKeptByTheEarlierDialogAreOfferedAgain) {
    AddUnit(QStringLiteral("DEMO-44"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    const std::string file = FindHalviconSystem(0)->GetInstConfig()->GetSettingsFileSpec();
    CHalviconChain::Get()->RemoveUnit(0);
    Pump();
    DropClosedWindows();
    // The earlier dialog's record: version 1, the conditions, six port flags.
    NEvacBackfill::CCond kept;
    kept.SetDefaults();
    kept.backfillPressure = 640;
    COutStream out;
    out.PutU8(1);
    kept.Write(out);
    for (int p = 0; p < 6; ++p) out.PutU16(0);
    ASSERT_TRUE(SaveSettingsSubset(file, CDegasSystem941::kBackfillStateRecord, out.Bytes()));
    AddUnit(QStringLiteral("DEMO-44"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    NEvacBackfill::CConfirmView* backfill = OpenEvacBackfill(*FindHalviconSystem(0), false);
    ASSERT_NE(backfill, nullptr);
    EXPECT_EQ(backfill->Fields()[0]->value(), 640.0);
}

TEST_F(HalviconProgramTest, InKilopascalsOnlyTheFieldTypedChangesAndTheShownEndsAreTheRangesEnds) {
    AddUnit(QStringLiteral("DEMO-45"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    std::shared_ptr<CDemoPhysical941> unit = DemoUnitFor("DEMO-45", {});
    // The analyst works in kPa; the stored conditions are the defaults, in mmHg: a rate of
    // 5.0 mmHg/s (0.67 kPa/s as the field shows it, which is 5.025 mmHg/s), an unrestricted
    // evacuation from 5.0 mmHg and a vacuum level of 0.01 mmHg.
    CScopedUnitChoice kPa(GasPressure_T::Instance(), 32);
    NEvacBackfill::CConfirmView* evac = OpenEvacBackfill(*system, true);
    ASSERT_NE(evac, nullptr);
    const QList<QLabel*> labels = evac->findChildren<QLabel*>();
    const auto drawn = [&labels](const QString& text) {
        return std::any_of(labels.begin(), labels.end(),
                           [&](const QLabel* l) { return l->text() == text; });
    };
    EXPECT_TRUE(drawn(QStringLiteral("Evacuation rate (kPa/s):")));
    EXPECT_TRUE(drawn(QStringLiteral("Unrestricted evacuation from (kPa):")));
    EXPECT_EQ(evac->Fields()[0]->text(), QStringLiteral("0.67"));
    // Only the unrestricted evacuation is typed: 1.50 kPa is 1.5 / 0.1333224 = 11.2510 mmHg.
    QDoubleSpinBox* typed = evac->Fields()[1];
    typed->selectAll();
    QTest::keyClicks(typed, QStringLiteral("1.50"));
    QTest::keyClick(typed, Qt::Key_Tab);
    evac->PortBox(1)->setChecked(true);
    EvacBackfillStart(*system, true)->click();
    Pump();
    unit->PumpNow();
    ASSERT_TRUE(system->GetInstConfig()->IsPortInUse(1));
    const NEvacBackfill::CCond& sent = system->Degas()->EvacBackfillConditions(true);
    EXPECT_EQ(sent.evacRate, 5.0) << "the rate was not touched";
    EXPECT_EQ(sent.vacuumLevel, 0.01) << "the vacuum level was not touched";
    EXPECT_NEAR(sent.unrestrictedEvac, 11.2510, 1e-4);
    bool seen = false;
    for (const auto& step : unit->OperationEnd().Steps(1)) {
        if (step.code != 10) continue;
        seen = true;
        EXPECT_FLOAT_EQ(step.param[0], 5.0f);
        EXPECT_NEAR(step.param[1], 11.2510, 1e-3);
    }
    EXPECT_TRUE(seen);

    // An end of a field typed as the field shows it stays inside the range: the rate's ends
    // show as 0.13 and 6.67 kPa/s, which are 0.975 and 50.03 mmHg/s against a range of 1 to 50
    // mmHg/s, and are stored as 1 and 50; the highest backfill pressure shows as 123.3 kPa,
    // 924.83 mmHg, inside the range of 0 to 925 mmHg, and is stored as typed.
    evac = OpenEvacBackfill(*system, true);
    ASSERT_NE(evac, nullptr);
    QDoubleSpinBox* rate = evac->Fields()[0];
    const auto typeAsShown = [](QDoubleSpinBox* field, double shown) {
        field->selectAll();
        QTest::keyClicks(field, QString::number(shown, 'f', field->decimals()));
        QTest::keyClick(field, Qt::Key_Tab);
    };
    EXPECT_EQ(rate->minimum(), 0.13);
    EXPECT_EQ(rate->maximum(), 6.67);
    typeAsShown(rate, rate->minimum());
    EXPECT_EQ(system->Degas()->EvacBackfillConditions(true).evacRate, 1.0);
    typeAsShown(rate, rate->maximum());
    EXPECT_EQ(system->Degas()->EvacBackfillConditions(true).evacRate, 50.0);
    EvacBackfillWindow(*system, true)->Bar()->Button(3)->click();
    Pump();
    NEvacBackfill::CConfirmView* backfill = OpenEvacBackfill(*system, false);
    ASSERT_NE(backfill, nullptr);
    QDoubleSpinBox* pressure = backfill->Fields()[0];
    EXPECT_EQ(pressure->maximum(), 123.3);
    typeAsShown(pressure, pressure->maximum());
    EXPECT_NEAR(system->Degas()->EvacBackfillConditions(false).backfillPressure, 924.83, 0.01);
    EXPECT_LE(system->Degas()->EvacBackfillConditions(false).backfillPressure, 925.0);
}

TEST_F(HalviconProgramTest, AStartAskedForAtTheUnitRunsThePortsQuickStartConditions) {
    const CFileSpec source = MakeSample(QStringLiteral("recipe.SMP"), {3, 4, 6});
    AddUnit(QStringLiteral("DEMO-7"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    // Port 3 takes the conditions of a sample file in its editor, opened from the quick-start
    // setup; saved and accepted, they stay.
    CWizTypeSelect::CView* page = OpenQuickStart(*system);
    ASSERT_NE(page, nullptr);
    CDegasCondEditor* editor = EditQuickStart(*system, *page, 2);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->OnFileChosen(source.GetFullPath().ToQString()));
    CContainer* container = QuickStartType(*system)->Editor();
    ASSERT_NE(container->Save(false), 0);
    ASSERT_TRUE(container->Close(true));
    DropClosedWindows();
    ASSERT_EQ(system->Degas()->QuickStart().GetCondition(2)->DegasTable->GetCount(), 3);
    QPushButton* accept = QuickStartWindow(*system)->Bar()->Button(0);
    ASSERT_TRUE(accept->isEnabled());
    accept->click();
    Pump();
    EXPECT_FALSE(accept->isEnabled());
    sink->m_asked.clear();
    QuickStartWindow(*system)->Bar()->Button(3)->click();
    Pump();
    EXPECT_TRUE(sink->m_asked.empty());
    ASSERT_EQ(system->Degas()->QuickStart().GetCondition(2)->DegasTable->GetCount(), 3);
    DropClosedWindows();

    // A sample's degas-conditions editor takes port 3's quick-start conditions of this unit.
    system->Degas()->QuickStart().GetCondition(2)->Description = CStr(u"quick three");
    system->Degas()->QuickStart().GetCondition(2)->EvacTime.SetValue(45);
    {
        CSubsetOptions options;
        options.SetFlag(kOptDegasTable, true);
        CDegasCond record(&options);
        CDegasCondEditor editor(nullptr, record);
        auto* unitBox =
            editor.GetWnd()->findChild<QComboBox*>(QStringLiteral("ctl%1").arg(kCtlPrepUnit));
        auto* portBox =
            editor.GetWnd()->findChild<QComboBox*>(QStringLiteral("ctl%1").arg(kCtlPrepPort));
        ASSERT_TRUE(unitBox && portBox);
        ASSERT_TRUE(unitBox->isEnabled());
        ASSERT_EQ(unitBox->count(), 1);
        EXPECT_EQ(unitBox->itemText(0), QStringLiteral("1"));
        unitBox->setCurrentIndex(0);
        emit unitBox->activated(0);
        portBox->setCurrentIndex(3);
        emit portBox->activated(3);
        Pump();
        EXPECT_EQ(record.Description.ToUtf8(), "quick three");
        EXPECT_EQ(record.EvacTime.GetValue(), 45);
    }

    // The operator asks the unit to start port 3.
    std::shared_ptr<CDemoPhysical941> unit = DemoUnitFor("DEMO-7", {});
    using SFull = CComHLVManTypes::SHLVFullStatus;
    unit->ManualEnd().status.SetU32At(16, 1);
    unit->ManualEnd().status.SetU32At(SFull::Port(2, SFull::RequestFlag), 1);
    ASSERT_TRUE(AdvanceUntil([&] { return system->GetInstConfig()->IsPortInUse(2); }, 5000));
    unit->PumpNow();
    std::vector<float> ramps;
    for (const auto& step : unit->OperationEnd().Steps(2))
        if (step.code == 13) ramps.push_back(step.param[2]);
    EXPECT_EQ(ramps, (std::vector<float>{3.0f, 4.0f, 6.0f}));
    // The unit was answered (it dropped the request), and the port is named, with no sample.
    Advance(1000);
    EXPECT_EQ(unit->ManualEnd().status.U32At(16), 0u);
    EXPECT_EQ(system->Degas()->Samples().Port(2).portName.ToUtf8(), "Port 3");
    EXPECT_EQ(system->Degas()->Samples().Port(2).Sample(), nullptr);
    EXPECT_EQ(StoredState(source), kStateNoData);
    EXPECT_FALSE(system->GetInstConfig()->IsPortInUse(0));
    ASSERT_TRUE(AdvanceUntil([&] { return !system->GetInstConfig()->IsPortInUse(2); }, 60000));
}

TEST_F(HalviconProgramTest, QuickStartWorkingCopiesLeaveNoFilesSoTheirNamesNeverRunOut) {
    AddUnit(QStringLiteral("DEMO-45"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    const QDir folder =
        QFileInfo(QString::fromStdString(system->GetInstConfig()->GetStatusFileSpec())).dir();
    const auto copies = [&] {
        return folder.entryList({QStringLiteral("QSTEMP*.DEG")}, QDir::Files).size();
    };
    // Each opening takes a working copy per port in memory; opened, edited and closed again,
    // the setup leaves no file behind, so every opening gets the port's first name again.
    for (int round = 0; round < 3; ++round) {
        CWizTypeSelect::CView* page = OpenQuickStart(*system);
        ASSERT_NE(page, nullptr) << "round " << round;
        CWizTypeQuickStart* type = QuickStartType(*system);
        EXPECT_TRUE(type->HasWorkingCopy(0));
        EXPECT_EQ(QFileInfo(QString::fromStdString(type->WorkingCopyName(0))).fileName(),
                  QStringLiteral("QSTEMP0.DEG"))
            << "round " << round;
        CDegasCondEditor* editor = EditQuickStart(*system, *page, 0);
        ASSERT_NE(editor, nullptr) << "round " << round;
        ASSERT_TRUE(type->Editor()->Close(true));
        Pump();
        QuickStartWindow(*system)->Bar()->Button(3)->click();
        Pump();
        EXPECT_EQ(copies(), 0) << "round " << round;
        EXPECT_EQ(system->QuickStartWizard()->Wizard()->GetPhase(), CWizConfMonWizard::ePhaseIdle);
    }
}

TEST_F(HalviconProgramTest, QuickStartEditsLeftWithNoGoBackToTheirAcceptedState) {
    AddUnit(QStringLiteral("DEMO-45"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    CDegasCond& port1 = *system->Degas()->QuickStart().GetCondition(0);
    const CStr before = port1.Description;
    // The working copy of port 1 takes the next free name: number 100 is taken already.
    const QString folder =
        QFileInfo(QString::fromStdString(system->GetInstConfig()->GetStatusFileSpec()))
            .absolutePath();
    {
        QFile taken(folder + QStringLiteral("/QSTEMP100.DEG"));
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    }
    CWizTypeSelect::CView* page = OpenQuickStart(*system);
    ASSERT_NE(page, nullptr);
    CWizTypeQuickStart* type = QuickStartType(*system);
    EXPECT_EQ(type->WorkingCopyName(1), (folder + QStringLiteral("/QSTEMP101.DEG")).toStdString());
    EXPECT_TRUE(type->HasWorkingCopy(1));
    // The rows show what each port starts with; the window has its caption and size.
    EXPECT_EQ(page->Text(0)->text(), before.ToQString());
    EXPECT_EQ(QuickStartWindow(*system)->Bar()->Button(0)->text(), QStringLiteral("&Accept"));
    EXPECT_FALSE(QuickStartWindow(*system)->Bar()->Button(0)->isEnabled());
    const QFontMetrics fm(GetDialogFont());
    EXPECT_GE(QuickStartWindow(*system)->Window()->width(), 90 * fm.averageCharWidth());

    // Saved in the editor: while it is open the rows wait.
    CDegasCondEditor* editor = EditQuickStart(*system, *page, 0);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(page->Button(3)->isEnabled());
    // An edit in the editor's form.
    port1.Description = CStr(u"changed once");
    type->Editor()->SetModified(true);
    ASSERT_NE(type->Editor()->Save(false), 0);
    ASSERT_TRUE(type->Editor()->Close(true));
    DropClosedWindows();
    EXPECT_TRUE(page->Button(3)->isEnabled());
    EXPECT_EQ(page->Text(0)->text(), QStringLiteral("changed once"));
    ASSERT_TRUE(QuickStartWindow(*system)->Bar()->Button(0)->isEnabled());
    // Accepted, changed again, then left with No: back to the accepted state, written.
    QuickStartWindow(*system)->Bar()->Button(0)->click();
    Pump();
    ASSERT_NE(EditQuickStart(*system, *page, 0), nullptr);
    port1.Description = CStr(u"changed twice");
    type->Editor()->SetModified(true);
    ASSERT_NE(type->Editor()->Save(false), 0);
    ASSERT_TRUE(type->Editor()->Close(true));
    DropClosedWindows();
    sink->m_asked.clear();
    sink->Script({1});
    QuickStartWindow(*system)->Bar()->Button(3)->click();
    Pump();
    ASSERT_EQ(sink->m_asked.size(), 1u);
    EXPECT_TRUE(Told(*sink, "Keep the changes?"));
    EXPECT_EQ(port1.Description.ToUtf8(), "changed once");
    EXPECT_EQ(system->QuickStartWizard()->Wizard()->GetPhase(), CWizConfMonWizard::ePhaseIdle);
    // The settings file holds it: the unit comes back with it.
    CHalviconChain::Get()->RemoveUnit(0);
    Pump();
    DropClosedWindows();
    AddUnit(QStringLiteral("DEMO-45"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    EXPECT_EQ(FindHalviconSystem(0)->Degas()->QuickStart().GetCondition(0)->Description.ToUtf8(),
              "changed once");
}

// A unit whose roughing pump was last serviced 40 days ago on a 30-day cycle.
class HalviconServiceDueTest : public HalviconProgramTest {
protected:
    HalviconServiceDueTest() {
        prepare = [](CProfileFile& settings) {
            settings.WriteString(CStr(u"Halvicon 1"), CStr(u"Serial"), CStr(u"DEMO-8"));
            settings.WriteString(CStr(u"Halvicon 1"), CStr(u"RoughingPumpServiceCycle"),
                                 CStr(u"30"));
            const auto lastService = static_cast<int64_t>(std::time(nullptr)) - 40 * 86400;
            settings.WriteString(CStr(u"Halvicon 1"), CStr(u"PumpServiceResetTime"),
                                 CStr::FromUtf8(std::to_string(lastService)));
            settings.WriteInt(CStr(u"private"), CStr(u"Halvicons"), 1);
        };
    }
};

TEST_F(HalviconServiceDueTest, TheDiagnosticsWindowShowsTheOverduePumpAndTheUnitsOutgasRate) {
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    system->Menu()->findChild<QAction*>("HalviconDiagnostics")->trigger();
    Pump();
    QWidget* window = system->DiagWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Diagnostics of Halvicon 1"));
    EXPECT_GT(window->width(), 200);
    // 30 - 40 + 0.5 days, cut toward zero: overdue by 9 days.
    CServiceDueDiag* service = system->Diagnostics()->ServiceDue();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->GetDaysRemaining(), -9);
    EXPECT_EQ(service->TitleText().ToUtf8(), "Roughing pump service overdue by 9 days");

    // The unit announces a manifold outgas rate above the limit of about 1e-5 cm3 STP; a rate
    // of exactly 0 (nothing measured) changes nothing.
    system->GetInstrument()->OperationSource().SetOutgasRate(4e-5f);
    Advance(1000);
    EXPECT_FLOAT_EQ(system->Diagnostics()->OutgasRate()->GetRate(), 4e-5f);
    system->GetInstrument()->OperationSource().SetOutgasRate(0.0f);
    Advance(1000);
    EXPECT_FLOAT_EQ(system->Diagnostics()->OutgasRate()->GetRate(), 4e-5f);
    // The rate is kept in the unit's status file: a second record on it reads it back.
    CDiagDataHLV again(*system->GetInstConfig(), *system->GetInstrument(),
                       system->Degas()->Samples());
    EXPECT_FLOAT_EQ(again.OutgasRate()->GetRate(), 4e-5f);
}

TEST(HLVDiagnostics, TheOutgasLimitIsTheGasOfASixThousandthMmHgInFiftyCm3) {
    // p V / T x 273.15 / 760 = (1/6000) x 50 / 300 x 273.15 / 760, worked by hand: 9.98355e-6.
    EXPECT_NEAR(CDiagDataHLV::OutgasLimit(), 9.98355e-6, 1e-10);
}

// A sample file's stored state set as an analysis leaves it.
void SetStoredState(const CFileSpec& file, uint16_t state) {
    CGasAdsSample sample(GetProgramFileManager(), file, kAccessExclusive);
    ASSERT_TRUE(sample.IsOpen());
    sample.SetSampleState(state);
    ASSERT_NE(sample.Create(CFileSpec()), 0);
}

TEST_F(HalviconProgramTest, TheDegasFunctionRefusesAnAnalysedSampleAndOneSampleOnTwoPorts) {
    const CFileSpec analysed = MakeSample(QStringLiteral("analysed.SMP"));
    SetStoredState(analysed, kStateComplete);
    const CFileSpec fresh = MakeSample(QStringLiteral("fresh.SMP"));
    const CFileSpec third = MakeSample(QStringLiteral("third.SMP"));
    const CFileSpec fourth = MakeSample(QStringLiteral("fourth.SMP"));
    AddUnit(QStringLiteral("DEMO-21"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    CWizTypeSelect::CView* page = OpenDegas(*system);
    ASSERT_NE(page, nullptr);
    CDegasWizardFrame* window = DegasWindow(*system);
    QPushButton* start = window->Bar()->Button(0);
    // Start waits for a file; the window is as wide as its caption and rows need.
    EXPECT_EQ(start->text(), QStringLiteral("Start"));
    EXPECT_FALSE(start->isEnabled());
    // Only Start and Finish are offered: the function has no pages to go back and forth in.
    EXPECT_FALSE(window->Bar()->Button(1)->isVisible());
    EXPECT_FALSE(window->Bar()->Button(2)->isVisible());
    EXPECT_EQ(window->Bar()->Button(3)->text(), QStringLiteral("Finish"));
    EXPECT_TRUE(window->Bar()->Button(3)->isEnabled());
    EXPECT_EQ(window->Window()->findChild<QLabel*>("HalviconDegasCaption")->text(),
              QStringLiteral("Degas on Halvicon 1"));
    EXPECT_EQ(window->Window()->Outer()->windowTitle(), QStringLiteral("Degas on Halvicon 1"));
    const QFontMetrics fm(window->Window()->font());
    EXPECT_GE(window->Window()->width(), 115 * fm.averageCharWidth());

    // An analysed sample chosen for port 2: refused, nothing taken, the sample keeps its state.
    EXPECT_FALSE(ChooseWith(*page, 1, {analysed}));
    EXPECT_TRUE(Told(*sink, "analysed.SMP cannot be degassed on port 2"));
    EXPECT_TRUE(page->Text(1)->text().isEmpty());
    EXPECT_FALSE(start->isEnabled());
    EXPECT_EQ(StoredState(analysed), kStateComplete);

    // The fresh sample for port 2 is taken; the same sample for port 6 is refused, naming port 2.
    ChooseWith(*page, 1, {fresh});
    EXPECT_TRUE(page->Text(1)->text().endsWith(QStringLiteral("fresh.SMP")));
    EXPECT_TRUE(start->isEnabled());
    sink->m_asked.clear();
    ChooseWith(*page, 5, {fresh});
    EXPECT_TRUE(Told(*sink, "fresh.SMP is already chosen for port 2"));
    EXPECT_TRUE(page->Text(5)->text().isEmpty());
    sink->m_asked.clear();
    ChooseWith(*page, 5, {analysed});
    EXPECT_TRUE(Told(*sink, "analysed.SMP cannot be degassed on port 6"));
    EXPECT_TRUE(page->Text(5)->text().isEmpty());
    // More files than free ports from the pressed row on: nothing is taken.
    sink->m_asked.clear();
    ChooseWith(*page, 5, {third, fourth});
    EXPECT_TRUE(Told(*sink, "Only 1 ports are free"));
    EXPECT_TRUE(page->Text(5)->text().isEmpty());
    // A file that is neither a sample nor degas conditions.
    sink->m_asked.clear();
    ChooseWith(*page, 3, {CFileSpec(CStr::FromQString(home.filePath(QStringLiteral("x.TXT"))))});
    EXPECT_TRUE(Told(*sink, "x.TXT cannot be opened as a sample or as degas conditions (port 4)"));

    // Cleared, Start waits again; chosen again, it starts on port 2 only and the window ends.
    page->SecondButton(1)->click();
    EXPECT_TRUE(page->Text(1)->text().isEmpty());
    EXPECT_FALSE(start->isEnabled());
    ChooseWith(*page, 1, {fresh});
    start->click();
    Pump();
    EXPECT_TRUE(system->GetInstConfig()->IsPortInUse(1));
    EXPECT_FALSE(system->GetInstConfig()->IsPortInUse(5));
    EXPECT_EQ(system->DegasWizard()->Wizard()->GetPhase(), CWizConfMonWizard::ePhaseIdle);
    Advance(1000);
    EXPECT_EQ(StoredState(fresh), kStatePrepTaken);

    // Opened again, the running port shows its sample and cannot be chosen; a sample being
    // degassed is refused on another port; the first row's button takes several files, which
    // pass the running port by.
    page = OpenDegas(*system);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Text(1)->text(), QStringLiteral("fresh.SMP"));
    EXPECT_FALSE(page->Button(1)->isEnabled());
    EXPECT_FALSE(page->SecondButton(1)->isEnabled());
    sink->m_asked.clear();
    EXPECT_FALSE(ChooseWith(*page, 2, {fresh}));
    EXPECT_TRUE(Told(*sink, "fresh.SMP cannot be degassed on port 3"));
    EXPECT_TRUE(ChooseWith(*page, 0, {third, fourth}));
    EXPECT_TRUE(page->Text(0)->text().endsWith(QStringLiteral("third.SMP")));
    EXPECT_TRUE(page->Text(2)->text().endsWith(QStringLiteral("fourth.SMP")));
    EXPECT_EQ(page->Text(1)->text(), QStringLiteral("fresh.SMP"));
    // Closed without a start: nothing more runs, and the unit's other functions are free again.
    DegasWindow(*system)->Bar()->Button(3)->click();
    Pump();
    EXPECT_FALSE(system->GetInstConfig()->IsPortInUse(0));
    EXPECT_FALSE(system->GetInstConfig()->IsPortInUse(2));
    EXPECT_EQ(system->DegasWizard()->Wizard()->GetPhase(), CWizConfMonWizard::ePhaseIdle);
    EXPECT_TRUE(system->Degas()->CanStart());
}

TEST_F(HalviconProgramTest, ADegasOfAPortTakenMeanwhileStartsNothingAndNamesThePort) {
    const CFileSpec a = MakeSample(QStringLiteral("mine.SMP"));
    const CFileSpec b = MakeSample(QStringLiteral("theirs.SMP"));
    AddUnit(QStringLiteral("DEMO-44"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    std::shared_ptr<CDemoPhysical941> unit = DemoUnitFor("DEMO-44", {});
    CWizTypeSelect::CView* page = OpenDegas(*system);
    ASSERT_NE(page, nullptr);
    ChooseWith(*page, 1, {a});
    ChooseWith(*page, 4, {b});
    // The operator starts port 5 at the unit while the window is open.
    using SFull = CComHLVManTypes::SHLVFullStatus;
    unit->ManualEnd().status.SetU32At(16, 1);
    unit->ManualEnd().status.SetU32At(SFull::Port(4, SFull::RequestFlag), 1);
    ASSERT_TRUE(AdvanceUntil([&] { return system->GetInstConfig()->IsPortInUse(4); }, 5000));
    sink->m_asked.clear();
    DegasWindow(*system)->Bar()->Button(0)->click();
    Pump();
    // Port 5 is named, its row is out of reach, and nothing starts, not even port 2.
    EXPECT_TRUE(Told(*sink, "Port 5 was taken since it was chosen"));
    EXPECT_FALSE(system->GetInstConfig()->IsPortInUse(1));
    EXPECT_EQ(system->DegasWizard()->Wizard()->GetPhase(), CWizConfMonWizard::ePhaseConfirm);
    EXPECT_FALSE(page->Button(4)->isEnabled());
    EXPECT_TRUE(page->Text(1)->text().endsWith(QStringLiteral("mine.SMP")));
    Advance(1000);
    EXPECT_EQ(StoredState(a), kStateNoData);
    EXPECT_EQ(StoredState(b), kStateNoData);
    // Start again: port 2 goes.
    DegasWindow(*system)->Bar()->Button(0)->click();
    Pump();
    EXPECT_TRUE(system->GetInstConfig()->IsPortInUse(1));
}

// A sample deep in folders keeps its whole path: its row shows the path shortened in the middle,
// with the file name in sight and the whole path as the field's tip, and Start degasses that very
// file, whatever the length of the temporary folder the test runs in.
TEST_F(HalviconProgramTest, ASampleWithAPathOf200CharactersIsShownShortAndStartedWhole) {
    const QString name = QStringLiteral("ZSM5-batch-07.SMP");
    // The folders between the home and the sample make the path 200 characters long; where the
    // home's own path leaves no room for that (a long temporary folder), one folder of 15
    // characters makes it longer still.
    const qsizetype length = std::max<qsizetype>(200, home.path().size() + 17 + name.size());
    const qsizetype need = length - home.path().size() - 2 - name.size();
    QString folders;
    while (folders.size() < need) folders += QStringLiteral("Zeolite-series/");
    folders.truncate(need);
    if (folders.endsWith(u'/')) folders.back() = u'x';
    ASSERT_TRUE(QDir(home.path()).mkpath(folders));
    const CFileSpec deep = MakeSample(folders + u'/' + name);
    const QString whole = deep.GetFullPath().ToQString();
    ASSERT_EQ(whole.size(), length);
    AddUnit(QStringLiteral("DEMO-46"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    CWizTypeSelect::CView* page = OpenDegas(*system);
    ASSERT_NE(page, nullptr);

    ChooseWith(*page, 1, {deep});
    const QString shown = page->Text(1)->text();
    EXPECT_LE(shown.size(), CWizTypeSelect::kTextLimit) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(u'/' + name)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral(".../"))) << shown.toStdString();
    EXPECT_TRUE(whole.startsWith(shown.left(shown.indexOf(QStringLiteral(".../")))));
    EXPECT_EQ(page->Text(1)->toolTip(), whole);

    QPushButton* start = DegasWindow(*system)->Bar()->Button(0);
    ASSERT_TRUE(start->isEnabled());
    start->click();
    Pump();
    EXPECT_FALSE(Told(*sink, "cannot be opened"));
    ASSERT_TRUE(system->GetInstConfig()->IsPortInUse(1));
    EXPECT_EQ(system->Degas()->Samples().Port(1).sampleFile.GetFullPath().ToQString(), whole);
    Advance(1000);
    EXPECT_EQ(StoredState(deep), kStatePrepTaken);
    EXPECT_TRUE(Contains(StoredLog(deep), "Degas started on"));
    // The running port shows the sample's name; reopened, the window shows it too.
    page = OpenDegas(*system);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Text(1)->text(), name);
    EXPECT_FALSE(page->Button(1)->isEnabled());
}

// A degas-conditions file gives only its conditions: chosen for two ports, both start on it.
TEST_F(HalviconProgramTest, OneDegasConditionsFileStartsOnTwoPorts) {
    const CFileSpec bake = MakeConditionsFile(QStringLiteral("bake.DEG"));
    AddUnit(QStringLiteral("DEMO-48"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    CWizTypeSelect::CView* page = OpenDegas(*system);
    ASSERT_NE(page, nullptr);
    sink->m_asked.clear();
    ChooseWith(*page, 1, {bake});
    ChooseWith(*page, 3, {bake});
    EXPECT_TRUE(page->Text(1)->text().endsWith(QStringLiteral("bake.DEG")));
    EXPECT_TRUE(page->Text(3)->text().endsWith(QStringLiteral("bake.DEG")));
    DegasWindow(*system)->Bar()->Button(0)->click();
    Pump();
    EXPECT_TRUE(sink->m_asked.empty()) << sink->m_asked.front().text.ToUtf8();
    EXPECT_EQ(system->DegasWizard()->Wizard()->GetPhase(), CWizConfMonWizard::ePhaseIdle);
    for (int port : {1, 3}) {
        EXPECT_TRUE(system->GetInstConfig()->IsPortInUse(port)) << port;
        const NHLV::CPortState& entry = system->Degas()->Samples().Port(port);
        EXPECT_EQ(entry.portName.ToUtf8(), "bake.DEG") << port;
        const CDegasCond* started = system->Degas()->Samples().PortConditions(port);
        ASSERT_NE(started, nullptr);
        ASSERT_NE(started->DegasTable, nullptr);
        EXPECT_EQ(started->DegasTable->GetCount(), 3) << port;
    }
    // The unit runs both to their end and frees them.
    ASSERT_TRUE(AdvanceUntil(
        [&] {
            return !system->GetInstConfig()->IsPortInUse(1) &&
                   !system->GetInstConfig()->IsPortInUse(3);
        },
        120000));
}

// The program is closed while the demonstration unit degasses two samples; started again, the
// new demonstration unit has no such runs. The user is told, each sample's log names the lost
// run, and the samples can be degassed again, to their end.
TEST_F(HalviconProgramTest, ASampleWhoseRunWasLostWithTheClosedProgramIsDegassedAgain) {
    const CFileSpec a = MakeSample(QStringLiteral("interrupted.SMP"));
    const CFileSpec b = MakeSample(QStringLiteral("also.SMP"));
    AddUnit(QStringLiteral("DEMO-47"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    StartTwo(*FindHalviconSystem(0), a, b);
    Advance(3000);
    ASSERT_EQ(StoredState(a), kStatePrepTaken);

    CloseProgram();
    sink->m_asked.clear();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    ASSERT_TRUE(AdvanceUntil(
        [&] {
            return !system->GetInstConfig()->IsPortInUse(1) &&
                   !system->GetInstConfig()->IsPortInUse(4);
        },
        10000));
    EXPECT_TRUE(Told(*sink, "port 2: the run of interrupted.SMP was lost"));
    EXPECT_TRUE(Told(*sink, "port 5: the run of also.SMP was lost"));
    for (const CFileSpec& f : {a, b}) {
        EXPECT_EQ(StoredState(f), kStateNoData) << f.GetFullPath().ToUtf8();
        const auto log = StoredLog(f);
        EXPECT_TRUE(Contains(log, "Degas started on")) << f.GetFullPath().ToUtf8();
        EXPECT_TRUE(Contains(log, "The degas run started on Halvicon 1 (serial number DEMO-47)"))
            << f.GetFullPath().ToUtf8();
        EXPECT_TRUE(Contains(log, "was lost")) << f.GetFullPath().ToUtf8();
        EXPECT_FALSE(Contains(log, "Degas complete.")) << f.GetFullPath().ToUtf8();
    }

    // The Degas function takes the sample again and the unit degasses it to its end.
    CWizTypeSelect::CView* page = OpenDegas(*system);
    ASSERT_NE(page, nullptr);
    sink->m_asked.clear();
    ChooseWith(*page, 1, {a});
    EXPECT_TRUE(page->Text(1)->text().endsWith(QStringLiteral("interrupted.SMP")));
    DegasWindow(*system)->Bar()->Button(0)->click();
    Pump();
    ASSERT_TRUE(system->GetInstConfig()->IsPortInUse(1));
    ASSERT_TRUE(AdvanceUntil([&] { return !system->GetInstConfig()->IsPortInUse(1); }, 120000));
    EXPECT_EQ(StoredState(a), kStatePrepDone);
    EXPECT_TRUE(Contains(StoredLog(a), "Degas complete."));
}

// The unit's status file holds a record of others whose entry names more than the file holds
// (record 1700, 40000 bytes past the end). The degas control keeps the file open while the unit
// is connected and saves it at every start, end and release of a run: the saves grow the file
// over that record, and from then on its bytes stay as they are, run after run.
TEST_F(HalviconProgramTest, ARecordOfOthersInTheStatusFileStaysAsItIsWhileTheUnitDegasses) {
    const CFileSpec bake = MakeConditionsFile(QStringLiteral("bake.DEG"));
    AddUnit(QStringLiteral("DEMO-49"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    const std::string status = FindHalviconSystem(0)->GetInstConfig()->GetStatusFileSpec();
    CloseProgram();
    {
        CFileManager hub{CStr(u"6573")};
        CSubsetFile file(&hub, CFileSpec(CStr::FromUtf8(status)), SHubKey{}, 0);
        rtest::CBlobRecord others(nullptr, 1700, std::vector<uint8_t>(50, 7));
        ASSERT_NE(file.WriteSubset(&others), 0);
    }
    QFile raw(QString::fromStdString(status));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    QByteArray bytes = raw.readAll();
    raw.close();
    auto u32At = [&](qsizetype at) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.constData() + at, 4);
        return v;
    };
    const qsizetype entries = u32At(24) + 18 + 3;
    qsizetype slot = entries;
    while (slot < entries + 14100 &&
           !(bytes[slot] == char(1700 & 0xFF) && bytes[slot + 1] == char(1700 >> 8)))
        slot += 10;
    ASSERT_LT(slot, entries + 14100);
    const uint32_t at = u32At(slot + 2);
    const uint32_t length = static_cast<uint32_t>(bytes.size()) - at - 18 + 40000;
    std::memcpy(bytes.data() + slot + 6, &length, 4);
    std::memcpy(bytes.data() + at + 14, &length, 4);
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly | QIODevice::Truncate));
    raw.write(bytes);
    raw.close();
    // The record's block as the file holds it (empty while the file does not hold all of it).
    auto block = [&] {
        QFile now(QString::fromStdString(status));
        if (!now.open(QIODevice::ReadOnly)) return QByteArray();
        const QByteArray all = now.readAll();
        const qsizetype end = qsizetype(at) + 18 + qsizetype(length);
        return all.size() < end ? QByteArray() : all.mid(at, end - at);
    };

    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    QByteArray whole;
    for (int round = 0; round < 2; ++round) {
        CWizTypeSelect::CView* page = OpenDegas(*system);
        ASSERT_NE(page, nullptr) << "round " << round;
        ChooseWith(*page, 1, {bake});
        ChooseWith(*page, 3, {bake});
        DegasWindow(*system)->Bar()->Button(0)->click();
        Pump();
        ASSERT_TRUE(system->GetInstConfig()->IsPortInUse(1)) << "round " << round;
        ASSERT_TRUE(AdvanceUntil(
            [&] {
                return !system->GetInstConfig()->IsPortInUse(1) &&
                       !system->GetInstConfig()->IsPortInUse(3);
            },
            120000))
            << "round " << round;
        if (round == 0) {
            whole = block();
            ASSERT_FALSE(whole.isEmpty()) << "the saves grew the file over the record";
        }
    }
    EXPECT_TRUE(block() == whole) << "the saves of the second runs wrote over the record";
}

TEST_F(HalviconProgramTest, AUnitThatIsDegassingIsNotOfferedForRemoval) {
    const CFileSpec a = MakeSample(QStringLiteral("kept.SMP"));
    const CFileSpec b = MakeSample(QStringLiteral("kept2.SMP"));
    AddUnit(QStringLiteral("DEMO-22"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    StartTwo(*system, a, b);
    ASSERT_TRUE(system->GetInstConfig()->IsInUse());
    const auto openRemove = [&]() -> CHLVRemoveDialog* {
        emit Popup()->aboutToShow();
        PopupAction("HalviconRemove")->trigger();
        Pump();
        return frame->findChild<CHLVRemoveDialog*>("HalviconRemoveDialog");
    };
    QPointer<CHLVRemoveDialog> dialog = openRemove();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Units()->count(), 0);
    // OK with nothing to choose does nothing.
    dialog->findChild<QPushButton*>("HalviconRemoveUnit")->click();
    Pump();
    EXPECT_EQ(FindHalviconSystem(0), system);
    dialog->reject();
    DropClosedWindows();
    Advance(2000);
    EXPECT_EQ(StoredState(a), kStatePrepTaken);

    // Idle again, it is offered and goes.
    ASSERT_TRUE(AdvanceUntil([&] { return !system->GetInstConfig()->IsInUse(); }, 120000));
    dialog = openRemove();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->Units()->count(), 1);
    EXPECT_EQ(dialog->Units()->item(0)->text(), QStringLiteral("Halvicon 1 (DEMO-22)"));
    sink->m_asked.clear();
    dialog->findChild<QPushButton*>("HalviconRemoveUnit")->click();
    Pump();
    EXPECT_EQ(FindHalviconSystem(0), nullptr);
    EXPECT_FALSE(Told(*sink, "is running"));
    EXPECT_EQ(StoredState(a), kStatePrepDone);
}

// The instrument log's entries as they are written.
struct SHLVLogTexts : NInstLog::CObserver {
    void OnEntryAdded(const NInstLog::SEntry& entry, bool) override {
        texts.push_back(entry.text.ToUtf8());
    }
    std::vector<std::string> texts;
};

TEST_F(HalviconProgramTest, ARunningPortIsSkippedHeldAndCancelledFromTheStatusWindow) {
    const CFileSpec a = MakeSample(QStringLiteral("stopped.SMP"));
    const CFileSpec b = MakeSample(QStringLiteral("skipped.SMP"));
    AddUnit(QStringLiteral("DEMO-23"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    SHLVLogTexts logged;
    system->GetLog()->AddObserver(&logged);
    std::shared_ptr<CDemoPhysical941> unit = DemoUnitFor("DEMO-23", {});
    // An idle port offers nothing.
    system->Menu()->findChild<QAction*>("HalviconStatus")->trigger();
    Advance(1000);
    auto* view = dynamic_cast<CHLVStatusView*>(system->StatusWindow());
    ASSERT_NE(view, nullptr);
    for (QPushButton* button : {view->HoldButton(1), view->SkipButton(1), view->CancelButton(1)})
        EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(view->CancelButton(1), FindControl(view, CHLVStatusView::kIdCancel + 1));

    StartTwo(*system, a, b);
    // Heating (12-14): every button is offered.
    ASSERT_TRUE(AdvanceUntil([&] { return view->HoldButton(4)->isEnabled(); }, 60000));
    EXPECT_TRUE(view->SkipButton(4)->isEnabled());
    EXPECT_TRUE(view->CancelButton(4)->isEnabled());
    EXPECT_EQ(view->HoldButton(4)->text(), QStringLiteral("Hold"));

    // Skip asks first; yes drops the unit's current step of that port only.
    const auto& steps = unit->OperationEnd().Steps(4);
    const size_t before = steps.size();
    const size_t otherBefore = unit->OperationEnd().Steps(1).size();
    view->SkipButton(4)->click();
    Pump();
    AnswerPortQuestion(*view, "Skip the current step on port 5", QMessageBox::Yes);
    unit->PumpNow();
    EXPECT_EQ(steps.size(), before - 1);
    EXPECT_EQ(unit->OperationEnd().Steps(1).size(), otherBefore);
    // Hold asks nothing: the unit is told to hold the port.
    sink->m_asked.clear();
    view->HoldButton(4)->click();
    Pump();
    unit->PumpNow();
    EXPECT_TRUE(sink->m_asked.empty());
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().code, 19u);

    // Cancel answered no sends nothing; answered yes ends the run as cancelled.
    view->CancelButton(1)->click();
    Pump();
    AnswerPortQuestion(*view, "Cancel the degas program on port 2", QMessageBox::No);
    Advance(2000);
    EXPECT_TRUE(system->GetInstConfig()->IsPortInUse(1));
    EXPECT_EQ(StoredState(a), kStatePrepTaken);
    view->CancelButton(1)->click();
    Pump();
    AnswerPortQuestion(*view, "Cancel the degas program on port 2", QMessageBox::Yes);
    ASSERT_TRUE(AdvanceUntil([&] { return !system->GetInstConfig()->IsPortInUse(1); }, 10000));
    EXPECT_EQ(StoredState(a), kStatePrepDone);
    EXPECT_TRUE(Contains(StoredLog(a), "Degas cancelled before its end."));
    EXPECT_FALSE(Contains(StoredLog(a), "Degas complete."));
    EXPECT_TRUE(Contains(logged.texts, "Degas cancelled on"));
    EXPECT_TRUE(Told(*sink, "degassing of stopped.SMP was cancelled"));
    EXPECT_FALSE(view->CancelButton(1)->isEnabled());
    // The other port runs on.
    EXPECT_TRUE(system->GetInstConfig()->IsPortInUse(4));
    system->GetLog()->RemoveObserver(&logged);
}

// A held port (19) is only continued, and a port waiting to backfill (16) is continued into the
// backfill: the hold button sends the unit's advance for both, without a question.
TEST_F(HalviconProgramTest, AHeldPortIsContinuedFromItsHoldButton) {
    AddUnit(QStringLiteral("DEMO-24"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    system->Menu()->findChild<QAction*>("HalviconStatus")->trigger();
    Advance(1000);
    auto* view = dynamic_cast<CHLVStatusView*>(system->StatusWindow());
    ASSERT_NE(view, nullptr);
    struct SCase {
        uint32_t code;
        const char* caption;
        bool cancel;
    };
    for (const SCase& c : {SCase{19, "Continue", false}, SCase{16, "Backfill", true}}) {
        SCOPED_TRACE(c.code);
        view->OnPortState(2, c.code, CStr(u"x"));
        EXPECT_TRUE(view->HoldButton(2)->isEnabled());
        EXPECT_EQ(view->HoldButton(2)->text(), QString::fromUtf8(c.caption));
        EXPECT_FALSE(view->SkipButton(2)->isEnabled());
        EXPECT_EQ(view->CancelButton(2)->isEnabled(), c.cancel);
    }
    // The unit holds port 3 with one more step queued: continuing drops the hold.
    std::shared_ptr<CDemoPhysical941> unit = DemoUnitFor("DEMO-24", {});
    system->GetInstrument()->OperationFE()->HoldPort(2);
    system->GetInstrument()->OperationFE()->HoldPort(2);
    Pump();
    unit->PumpNow();
    ASSERT_TRUE(AdvanceUntil(
        [&] { return view->HoldButton(2)->text() == QStringLiteral("Continue"); }, 10000));
    const size_t before = unit->OperationEnd().Steps(2).size();
    sink->m_asked.clear();
    view->HoldButton(2)->click();
    Pump();
    unit->PumpNow();
    EXPECT_TRUE(sink->m_asked.empty());
    EXPECT_EQ(unit->OperationEnd().Steps(2).size(), before - 1);
}

TEST_F(HalviconProgramTest, TheSchematicIsOperableOnlyWhileManualControlIsOn) {
    AddUnit(QStringLiteral("DEMO-25"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    std::shared_ptr<CDemoPhysical941> unit = DemoUnitFor("DEMO-25", {});
    using SFull = CComHLVManTypes::SHLVFullStatus;
    // Opened from the menu with manual control off: a double-click on valve M1 does nothing.
    system->Menu()->findChild<QAction*>("HalviconManualControl")->trigger();
    Advance(1000);
    CManualControlViewHLV* view = system->ManualControlView();
    ASSERT_NE(view, nullptr);
    QWidget* canvas = view->GetWnd();
    CMCCtrlValve941* valve = view->Valve(1);
    ASSERT_NE(valve, nullptr);
    const QPoint onValve = valve->GetPosition() + QPoint(4, 4);
    EXPECT_FALSE(view->IsInteractive());
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, onValve);
    Advance(1500);
    EXPECT_EQ(unit->ManualEnd().status.U32At(SFull::Port(0, SFull::PortValve)), 0u);

    // The menu's toggle switches it on: the same double-click opens the valve.
    emit system->Menu()->aboutToShow();
    QAction* toggle = system->Menu()->findChild<QAction*>("HalviconManualToggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isChecked());
    toggle->trigger();
    Pump();
    EXPECT_TRUE(view->IsInteractive());
    emit system->Menu()->aboutToShow();
    EXPECT_TRUE(toggle->isChecked());
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, onValve);
    Advance(1500);
    EXPECT_EQ(unit->ManualEnd().status.U32At(SFull::Port(0, SFull::PortValve)), 1u);
    // And off again.
    toggle->trigger();
    Pump();
    EXPECT_FALSE(view->IsInteractive());
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, onValve);
    Advance(1500);
    EXPECT_EQ(unit->ManualEnd().status.U32At(SFull::Port(0, SFull::PortValve)), 1u);

    // Option 6 shows the vacuum gauge even at atmosphere, from the next report on.
    EXPECT_TRUE(view->Text('B', 1)->GetText().IsEmpty());
    SetOptionKey(kOptionServiceMode);
    Advance(1500);
    EXPECT_FALSE(view->Text('B', 1)->GetText().IsEmpty());
    ClearOptionKey(kOptionServiceMode);
}

TEST_F(HalviconProgramTest, ManualControlSwitchedOnOpensTheSchematic) {
    AddUnit(QStringLiteral("DEMO-26"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    EXPECT_EQ(system->ManualControlWindow(), nullptr);
    emit system->Menu()->aboutToShow();
    system->Menu()->findChild<QAction*>("HalviconManualToggle")->trigger();
    Advance(500);
    ASSERT_NE(system->ManualControlWindow(), nullptr);
    EXPECT_TRUE(system->ManualControlWindow()->isVisible());
    EXPECT_TRUE(system->ManualControlView()->IsInteractive());
}

TEST_F(HalviconProgramTest, TheUnitsServiceTestsAreMadeAndOpenFromItsMenuInServiceMode) {
    AddUnit(QStringLiteral("DEMO-27"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    for (int32_t mode :
         {CInstrumentSystem941::kServiceTestMode, CInstrumentSystem941::kUserDiagnosticsMode,
          CInstrumentSystem941::kScheduledDiagnosticsMode})
        EXPECT_NE(system->ServiceTest(mode), nullptr) << mode;
    QAction* serviceTest = system->Menu()->findChild<QAction*>("HalviconServiceTest");
    ASSERT_NE(serviceTest, nullptr);
    emit system->Menu()->aboutToShow();
    EXPECT_FALSE(serviceTest->isEnabled());  // service work only
    SetOptionKey(kOptionServiceMode);
    emit system->Menu()->aboutToShow();
    ASSERT_TRUE(serviceTest->isEnabled());
    serviceTest->trigger();
    Pump();
    EXPECT_NE(system->ServiceTest(CInstrumentSystem941::kServiceTestMode)->GetFrame(), nullptr);
    ClearOptionKey(kOptionServiceMode);
}

TEST_F(HalviconProgramTest, AServiceTestScriptRunsOnTheDemoUnitFromItsMenuToItsEnd) {
    // A service-test file of the unit whose script closes valve 8 (the unit's vacuum valve).
    const CFileSpec file(CStr::FromQString(home.filePath(QStringLiteral("valves.SVT-941"))));
    {
        CScrSample sample(1, GetProgramFileManager(), file, kAccessExclusive, 0);
        ASSERT_TRUE(sample.IsComplete());
        CScrAnlScript& script = sample.GetAnalysisConditions()->GetScript();
        const SScrLibrary& library = GetScriptLibrary(1);
        for (uint16_t kind = 0; kind < library.GetStepCount(); ++kind) {
            std::unique_ptr<CScrAnlStep> step = library.GetPrototype(kind)->Clone();
            auto* valves = dynamic_cast<NScrSetValves::CStep*>(step.get());
            if (!valves) continue;
            valves->m_State.valves[8] = NScrSetValves::kClose;
            script.InsertStep(std::move(step), 0);
        }
        ASSERT_EQ(script.GetStepCount(), 1);
        ASSERT_NE(sample.Create(CFileSpec()), 0);
    }
    AddUnit(QStringLiteral("DEMO-29"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    std::shared_ptr<CDemoPhysical941> unit = DemoUnitFor("DEMO-29", {});
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->ManualEnd().status.U32At(0), 1u);
    // The file selector answers the file, as the user picks it.
    SetServiceFileSelector(
        [&file](const SServiceFileSelection&) { return std::vector<CStr>{file.GetFullPath()}; });
    SetOptionKey(kOptionServiceMode);
    emit system->Menu()->aboutToShow();
    QAction* serviceTest = system->Menu()->findChild<QAction*>("HalviconServiceTest");
    ASSERT_NE(serviceTest, nullptr);
    ASSERT_TRUE(serviceTest->isEnabled());
    serviceTest->trigger();
    Pump();
    CServiceTestController* controller =
        system->ServiceTest(CInstrumentSystem941::kServiceTestMode);
    auto* window = dynamic_cast<CScrWindowFrame*>(controller->GetFrame());
    ASSERT_NE(window, nullptr);
    CServiceTestWizard* wizard = controller->GetServiceWizard();
    ASSERT_EQ(wizard->GetStateId(), 1);
    // Choose the file, then Start.
    auto* choose = window->Window()->findChild<QPushButton*>(QStringLiteral("1460"));
    ASSERT_NE(choose, nullptr);
    choose->click();
    Pump();
    QPushButton* start = window->Bar()->Button(1);
    ASSERT_TRUE(start->isEnabled());
    start->click();
    Pump();
    EXPECT_FALSE(Told(*sink, "is being changed elsewhere"));
    ASSERT_EQ(wizard->GetStateId(), 2);
    // The unit runs the script to its end: the valve closed, the run is over and the file says so.
    ASSERT_TRUE(
        AdvanceUntil([&] { return wizard->RunState() && wizard->RunState()->IsFinished(); }, 60000))
        << "the run did not end";
    EXPECT_EQ(unit->ManualEnd().status.U32At(0), 0u);
    // The finished run offers to run it again.
    EXPECT_TRUE(start->isEnabled());
    EXPECT_EQ(start->text(),
              CStr::CStrFromResource(CServiceTestAnalysisState::kMsgAgain).ToQString());
    // Button 0 runs the same file once more, from a fresh start.
    ASSERT_TRUE(window->Bar()->Button(0)->isEnabled());
    window->Bar()->Button(0)->click();
    Pump();
    EXPECT_FALSE(Told(*sink, "is being changed elsewhere"));
    ASSERT_EQ(wizard->GetStateId(), 2);
    ASSERT_TRUE(
        AdvanceUntil([&] { return wizard->RunState() && wizard->RunState()->IsFinished(); }, 60000))
        << "the second run did not end";
    window->Bar()->Button(3)->click();
    Pump();
    ClearOptionKey(kOptionServiceMode);
    CScrSample stored(1, GetProgramFileManager(), file, kAccessSharedRead, 0);
    ASSERT_TRUE(stored.IsOpen());
    EXPECT_EQ(stored.GetSampleState(), kSampleDone);
    std::vector<std::string> log;
    for (const auto& e : stored.GetSampleLog()->Entries()) log.push_back(e.Text.ToUtf8());
    EXPECT_TRUE(Contains(log, "Service test " + file.GetFullPath().ToUtf8() + " started."));
    EXPECT_TRUE(Contains(log, "Service test " + file.GetFullPath().ToUtf8() + " ended."));
}

TEST_F(HalviconProgramTest, TheUnitsServiceTestFilesAreKnownByTheirFamily) {
    CFileManager* manager = GetProgramFileManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->IsAcceptedFamily(CStr(u"Halvicon")));
    int found = 0;
    for (const SFileAttrFilter& f : manager->GetFamilyFilters())
        if (f.m_number == 0 && f.m_text == CStr(u"Halvicon") && f.m_kind == 3) ++found;
    EXPECT_EQ(found, 1);
    // Registering again adds no second filter.
    CHalviconChain::RegisterServiceTestFamily();
    found = 0;
    for (const SFileAttrFilter& f : manager->GetFamilyFilters())
        if (f.m_number == 0 && f.m_text == CStr(u"Halvicon")) ++found;
    EXPECT_EQ(found, 1);
}

TEST_F(HalviconProgramTest, AddWarnsAsItOpensWhenTheListOfInstallationsIsMissing) {
    // The program entered itself in the list of installed programs as it started; with the list
    // gone since, the dialog says so as it opens, and a unit can still be added.
    const QString list = home.filePath(QStringLiteral("Quorvane/installed.ini"));
    ASSERT_TRUE(QFileInfo::exists(list));
    ASSERT_TRUE(QFile::remove(list));
    emit Popup()->aboutToShow();
    PopupAction("HalviconAdd")->trigger();
    Pump();
    auto* dialog = frame->findChild<CHLVAddDialog*>("HalviconAddDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(sink->m_asked.size(), 1u);
    EXPECT_TRUE(Told(*sink, "The list of the programs installed on this computer cannot be read"));
    QTest::keyClicks(dialog->SerialEdit(), QStringLiteral("DEMO-41"));
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    Pump();
    EXPECT_EQ(CHalviconChain::Get()->UnitCount(), 1);
}

TEST_F(HalviconProgramTest, AddingAUnitRegistersThisProgramAndAnotherInstallationsSerialIsRefused) {
    // Another installation on this computer, in the list of installed programs, has unit 42.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Quorvane")));
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("other")));
    {
        CProfileFile other(CStr::FromQString(home.filePath(QStringLiteral("other/OTHER.ini"))));
        other.WriteString(CStr(u"Halvicon 2"), CStr(u"Serial"), CStr(u"42"));
        CProfileFile installed(
            CStr::FromQString(home.filePath(QStringLiteral("Quorvane/installed.ini"))));
        installed.WriteString(CStr(u"Other"), CStr(u"Program"),
                              CStr::FromQString(home.filePath(QStringLiteral("other/OTHER"))));
    }
    AddUnit(QStringLiteral("0042"));
    auto* dialog = frame->findChild<CHLVAddDialog*>("HalviconAddDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(Told(*sink, "installed on this computer cannot be read"));
    EXPECT_TRUE(Told(*sink, "OTHER (in " + home.filePath(QStringLiteral("other")).toStdString() +
                                ") already has a Halvicon with the serial number 42"));
    EXPECT_EQ(CHalviconChain::Get()->UnitCount(), 0);
    dialog->close();
    DropClosedWindows();

    // A unit that is added enters this program under the unit's registry key.
    AddUnit(QStringLiteral("DEMO-32"));
    EXPECT_EQ(CHalviconChain::Get()->UnitCount(), 1);
    CProfileFile registry(CStr::FromUtf8(CHalviconChain::RegistryFile()));
    CStr program;
    registry.ReadString(CStr::FromUtf8(CHalviconChain::kRegistryKey), CStr(u"Default"), program,
                        260, CStr());
    EXPECT_EQ(program.ToUtf8(), GetProgramFilePath().ToUtf8());
    EXPECT_EQ(QFileInfo(QString::fromStdString(CHalviconChain::RegistryFile())).absolutePath(),
              home.filePath(QStringLiteral("Quorvane")));
}

TEST_F(HalviconProgramTest, TheUnitsMenuOpensItsLogAndSavesAndRestoresItsCalibration) {
    AddUnit(QStringLiteral("DEMO-34"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    const auto logShown = [] {
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == QLatin1String("InstLogView") && w->isVisible()) return true;
        return false;
    };
    EXPECT_FALSE(logShown());
    emit system->Menu()->aboutToShow();
    system->Menu()->findChild<QAction*>("HalviconLog")->trigger();
    Pump();
    EXPECT_TRUE(logShown());

    // Save Calibration writes the unit's record to the chosen file; Restore, after the
    // question, brings it back.
    CCalData941& data = system->Calibration().Data();
    SCalRecord941 dated = data.Record();
    dated.SetU32At(SCalRecord941::kVacuumDate, 1600000000);
    dated.SetF32(SCalRecord941::kVacuumActual, 0.03f);
    data.SetRecord(dated);
    const std::string saved = home.filePath(QStringLiteral("unit.CAL")).toStdString();
    app->Analyzers()->Host().chooseFile = [&saved](int, const std::string&, const std::string&) {
        return saved;
    };
    emit system->Menu()->aboutToShow();
    QAction* save = system->Menu()->findChild<QAction*>("HalviconSaveCalibration");
    ASSERT_TRUE(save->isEnabled());
    save->trigger();
    Pump();
    ASSERT_TRUE(QFile::exists(QString::fromStdString(saved)));
    // The unit's information file is written with it: after its header, the calibration
    // report (the vacuum gauge's date among it) and the start-up record, in CR LF lines.
    QFile info(QString::fromStdString(system->GetInstConfig()->GetInfoFileSpec()));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    const QByteArray raw = info.readAll();
    ASSERT_GE(raw.size(), 2);
    const QString infoText = QString::fromUtf16(
        reinterpret_cast<const char16_t*>(raw.constData() + 2), (raw.size() - 2) / 2);
    const QStringList infoLines = infoText.split(QStringLiteral("\r\n"));
    EXPECT_TRUE(infoLines.contains(QStringLiteral("Serial number: DEMO-34")))
        << infoText.toStdString();
    const QStringList report =
        QString::fromStdString(system->Calibration().WriteReport()).split(u'\n');
    ASSERT_GT(report.size(), 10);
    for (const QString& line : report) EXPECT_TRUE(infoLines.contains(line)) << line.toStdString();
    EXPECT_TRUE(infoText.contains(QStringLiteral("Vacuum Gauge:\r\n")));
    CDateTime vacuumDate;
    vacuumDate.SetTime(1600000000);
    EXPECT_TRUE(infoText.contains(vacuumDate.GetDateTimeText().ToQString()));
    EXPECT_TRUE(infoLines.contains(QStringLiteral("Start-up record of the unit")));
    EXPECT_FALSE(infoText.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
    SCalRecord941 other = dated;
    other.SetF32(SCalRecord941::kVacuumActual, 0.7f);
    data.SetRecord(other);
    sink->Script({kAnsYes});
    sink->m_asked.clear();
    system->Menu()->findChild<QAction*>("HalviconRestoreCalibration")->trigger();
    Pump();
    EXPECT_FLOAT_EQ(data.Record().F32(SCalRecord941::kVacuumActual), 0.03f);
    // The question and the notes speak of the degas unit, each naming it once.
    ASSERT_FALSE(sink->m_asked.empty());
    EXPECT_EQ(sink->m_asked[0].text.ToUtf8().rfind(
                  "Restore the calibration of the degas unit Halvicon 1 (serial number DEMO-34) "
                  "from this file?",
                  0),
              0u)
        << sink->m_asked[0].text.ToUtf8();
    for (const auto& asked : sink->m_asked) {
        const std::string text = asked.text.ToUtf8();
        EXPECT_EQ(text.find("analyzer"), std::string::npos) << text;
        EXPECT_EQ(text.find("))"), std::string::npos) << text;
        EXPECT_EQ(text.find("Halvicon 1"), text.rfind("Halvicon 1")) << text;
    }
    EXPECT_TRUE(Told(*sink, "The calibration of Halvicon 1 (serial number DEMO-34) was saved to"));
    app->Analyzers()->Host().chooseFile = nullptr;
}

// Pressures in the user's unit: the schematic follows a change at once, and the backfill field
// takes its value in kPa (unit code 32) while the unit gets mmHg.
TEST_F(HalviconProgramTest, TheSchematicAndTheBackfillFieldFollowTheUsersPressureUnit) {
    CInstrumentSystem941* system = AddUnitAndOpenSchematic(QStringLiteral("DEMO-35"));
    ASSERT_NE(system, nullptr);
    CManualControlViewHLV* view = system->ManualControlView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Text('B', 2)->GetText().ToQString().trimmed(), QStringLiteral("759.12"));
    // Back to mmHg however the test ends.
    struct SMmHgAgain {
        ~SMmHgAgain() { CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 34); }
    } mmHgAgain;
    CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 32);
    Pump();
    // 759.12 mmHg is 101.2077 kPa (1 mmHg = 0.1333224 kPa), shown to three decimals.
    EXPECT_EQ(view->Text('B', 2)->GetText().ToQString().trimmed(), QStringLiteral("101.208"));

    NEvacBackfill::CConfirmView* backfill = OpenEvacBackfill(*system, false);
    ASSERT_NE(backfill, nullptr);
    // 925 mmHg is 123.32 kPa.
    EXPECT_NEAR(backfill->Fields()[0]->maximum(), 123.32, 0.1);
    backfill->Fields()[0]->setValue(100);
    backfill->PortBox(3)->setChecked(true);
    EvacBackfillStart(*system, false)->click();
    Pump();
    EXPECT_TRUE(system->GetInstConfig()->IsPortInUse(3));
    // 100 kPa is 750.06 mmHg.
    EXPECT_NEAR(system->Degas()->EvacBackfillConditions(false).backfillPressure, 750.06, 0.01);
}

TEST_F(HalviconProgramTest, TheBackfillConditionsAreOfferedAgainWhenTheUnitComesBack) {
    AddUnit(QStringLiteral("DEMO-36"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    const auto openBackfill = [&] { return OpenEvacBackfill(*system, false); };
    NEvacBackfill::CConfirmView* backfill = openBackfill();
    ASSERT_NE(backfill, nullptr);
    backfill->Fields()[0]->setValue(600);
    backfill->PortBox(1)->setChecked(true);
    EvacBackfillStart(*system, false)->click();
    Pump();
    ASSERT_TRUE(AdvanceUntil([&] { return !system->GetInstConfig()->IsInUse(); }, 60000));

    // The unit is removed and added again: a new connection with the unit's own files.
    CHalviconChain::Get()->RemoveUnit(0);
    Pump();
    ASSERT_EQ(FindHalviconSystem(0), nullptr);
    DropClosedWindows();
    AddUnit(QStringLiteral("DEMO-36"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    system = FindHalviconSystem(0);
    backfill = openBackfill();
    ASSERT_NE(backfill, nullptr);
    EXPECT_EQ(backfill->Fields()[0]->value(), 600.0);
    EXPECT_FALSE(backfill->PortBox(1)->isChecked());
}

}  // namespace

// A unit removed from the popup is added again in the same run: it comes up with its menu, and
// the popup's Add and Remove are offered again.
TEST_F(HalviconProgramTest, AUnitRemovedAndAddedAgainInOneRunComesUpAndWorks) {
    AddUnit(QStringLiteral("DEMO1"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    emit Popup()->aboutToShow();
    ASSERT_TRUE(PopupAction("HalviconRemove")->isEnabled());
    PopupAction("HalviconRemove")->trigger();
    Pump();
    auto* remove = frame->findChild<CHLVRemoveDialog*>("HalviconRemoveDialog");
    ASSERT_NE(remove, nullptr);
    ASSERT_EQ(remove->Units()->count(), 1);
    remove->Units()->setCurrentRow(0);
    remove->findChild<QPushButton*>("HalviconRemoveUnit")->click();
    Pump();
    DropClosedWindows();
    ASSERT_EQ(FindHalviconSystem(0), nullptr);
    ASSERT_EQ(PopupAction("HalviconUnit1"), nullptr);
    // The user takes a while before adding it again.
    Advance(60000);

    AddUnit(QStringLiteral("DEMO1"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000))
        << "the unit added again comes up";
    DropClosedWindows();
    Advance(1000);
    emit Popup()->aboutToShow();
    EXPECT_TRUE(PopupAction("HalviconAdd")->isEnabled());
    EXPECT_TRUE(PopupAction("HalviconRemove")->isEnabled());
    QAction* unitMenu = PopupAction("HalviconUnit1");
    ASSERT_NE(unitMenu, nullptr) << "the unit's submenu is in the popup";
    // It works: its status window shows its ports.
    CInstrumentSystem941* system = FindHalviconSystem(0);
    emit unitMenu->menu()->aboutToShow();
    unitMenu->menu()->findChild<QAction*>("HalviconStatus")->trigger();
    Advance(1000);
    auto* view = dynamic_cast<CHLVStatusView*>(system->StatusWindow());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Table()->item(0, CHLVStatusView::kState)->text(), QStringLiteral("Idle"));
}

// The unit's log entries with their categories.
struct SHLVLogEntries : NInstLog::CObserver {
    void OnEntryAdded(const NInstLog::SEntry& entry, bool) override {
        entries.emplace_back(entry.category, entry.text.ToUtf8());
    }
    int Count(int category, const std::string& part) const {
        int n = 0;
        for (const auto& [c, text] : entries)
            if (c == category && text.find(part) != std::string::npos) ++n;
        return n;
    }
    std::vector<std::pair<int, std::string>> entries;
};

// Finish on a running zero calibration asks first (its question over the window, titled as a
// calibration's cancel): No leaves the calibration running to its end, unlogged; Yes logs the
// cancel and stops it on the unit.
TEST_F(HalviconProgramTest, FinishOnARunningZeroCalibrationAsksAndOnlyYesStopsIt) {
    AddUnit(QStringLiteral("DEMO-63"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    SHLVLogEntries logged;
    system->GetLog()->AddObserver(&logged);
    CWizConfMon* controller = system->CalibrationWizard(0);
    ASSERT_NE(controller, nullptr);
    const auto zeroedNotes = [this] {
        int n = 0;
        for (const auto& asked : sink->m_asked)
            if (asked.text.ToUtf8().find("was zeroed") != std::string::npos) ++n;
        return n;
    };
    const auto openQuestion = []() -> CCalibConfirmCancelDlg* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<CCalibConfirmCancelDlg*>(w); d && d->isVisible()) return d;
        return nullptr;
    };
    // Start from the menu, then Finish while the unit calibrates.
    const auto startAndFinish = [&]() -> CHLVCalWizardFrame* {
        emit system->Menu()->aboutToShow();
        QAction* zero = system->Menu()->findChild<QAction*>("HalviconCalZero");
        if (!zero->isEnabled()) return nullptr;
        zero->trigger();
        Pump();
        auto* window = dynamic_cast<CHLVCalWizardFrame*>(controller->GetFrame());
        if (!window) return nullptr;
        window->Bar()->Button(0)->click();
        Pump();
        if (controller->Wizard()->GetPhase() != CWizConfMonWizard::ePhaseRunning) return nullptr;
        window->Bar()->Button(3)->click();
        Pump();
        return window;
    };

    CHLVCalWizardFrame* window = startAndFinish();
    ASSERT_NE(window, nullptr);
    CCalibConfirmCancelDlg* question = openQuestion();
    ASSERT_NE(question, nullptr) << "Finish asks before it stops the calibration";
    EXPECT_EQ(question->Question()->text(), QStringLiteral("Stop the zero calibration?"));
    EXPECT_EQ(question->windowTitle(), QStringLiteral("Cancel the calibration"));
    // A second Finish while it is open asks no second time.
    window->Bar()->Button(3)->click();
    Pump();
    int open = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<CCalibConfirmCancelDlg*>(w) && w->isVisible()) ++open;
    EXPECT_EQ(open, 1);
    // No: nothing is sent; the calibration runs to its end and is announced, and no cancel is
    // logged.
    question->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::No)->click();
    Pump();
    DropClosedWindows();
    EXPECT_EQ(openQuestion(), nullptr);
    EXPECT_EQ(controller->Wizard()->GetPhase(), CWizConfMonWizard::ePhaseRunning);
    ASSERT_TRUE(AdvanceUntil(
        [&] { return controller->Wizard()->GetPhase() == CWizConfMonWizard::ePhaseIdle; }, 20000));
    EXPECT_EQ(zeroedNotes(), 1);
    EXPECT_EQ(logged.Count(NInstLog::eCalibration, "The pressure transducer was zeroed."), 1);
    EXPECT_EQ(logged.Count(NInstLog::eCalibration, "cancelled"), 0);
    DropClosedWindows();

    // Yes: the cancel is logged once and the unit stops the calibration, which ends unannounced.
    window = startAndFinish();
    ASSERT_NE(window, nullptr);
    question = openQuestion();
    ASSERT_NE(question, nullptr);
    question->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Yes)->click();
    Pump();
    DropClosedWindows();
    EXPECT_EQ(openQuestion(), nullptr);
    EXPECT_EQ(logged.Count(NInstLog::eCalibration, "The zero calibration was cancelled."), 1);
    ASSERT_TRUE(AdvanceUntil(
        [&] { return controller->Wizard()->GetPhase() == CWizConfMonWizard::ePhaseIdle; }, 20000));
    EXPECT_EQ(zeroedNotes(), 1) << "the stopped calibration is not announced";
    EXPECT_EQ(logged.Count(NInstLog::eCalibration, "The pressure transducer was zeroed."), 1);
    EXPECT_FALSE(system->GetInstConfig()->IsBusy());
    system->GetLog()->RemoveObserver(&logged);
}

// An evacuation or a degas page opened before a zero calibration started cannot start its run
// while the calibration holds the unit: Start is refused with a warning that says why, nothing
// reaches the unit, and the page stays; once the calibration has ended the same Start runs.
TEST_F(HalviconProgramTest, ARunPageOpenedBeforeACalibrationWaitsForItsEnd) {
    const CFileSpec sample = MakeSample(QStringLiteral("waits.SMP"));
    AddUnit(QStringLiteral("DEMO-64"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    std::shared_ptr<CDemoPhysical941> unit = DemoUnitFor("DEMO-64", {});
    CWizConfMon* zero = system->CalibrationWizard(0);
    const auto startZero = [&] {
        emit system->Menu()->aboutToShow();
        QAction* command = system->Menu()->findChild<QAction*>("HalviconCalZero");
        ASSERT_TRUE(command->isEnabled());
        command->trigger();
        Pump();
        auto* window = dynamic_cast<CHLVCalWizardFrame*>(zero->GetFrame());
        ASSERT_NE(window, nullptr);
        window->Bar()->Button(0)->click();
        Pump();
        ASSERT_EQ(zero->Wizard()->GetPhase(), CWizConfMonWizard::ePhaseRunning);
    };
    const auto zeroEnds = [&] {
        return AdvanceUntil(
            [&] { return zero->Wizard()->GetPhase() == CWizConfMonWizard::ePhaseIdle; }, 20000);
    };
    struct SCase {
        const char* name;
        int port;
    };
    for (const SCase& c : {SCase{"evacuation", 2}, SCase{"degas", 3}}) {
        SCOPED_TRACE(c.name);
        const bool evacuation = c.port == 2;
        QPushButton* start = nullptr;
        CWizConfMon* function = nullptr;
        if (evacuation) {
            NEvacBackfill::CConfirmView* page = OpenEvacBackfill(*system, true);
            ASSERT_NE(page, nullptr);
            page->PortBox(c.port)->setChecked(true);
            start = EvacBackfillStart(*system, true);
            function = system->EvacBackfillWizard(true);
        } else {
            CWizTypeSelect::CView* page = OpenDegas(*system);
            ASSERT_NE(page, nullptr);
            ChooseWith(*page, c.port, {sample});
            start = DegasWindow(*system)->Bar()->Button(0);
            function = system->DegasWizard();
        }
        ASSERT_TRUE(start->isEnabled());
        startZero();
        sink->m_asked.clear();
        start->click();
        Pump();
        unit->PumpNow();
        EXPECT_TRUE(Told(*sink, "is held by a calibration or a service test"));
        EXPECT_FALSE(system->GetInstConfig()->IsPortInUse(c.port));
        EXPECT_TRUE(unit->OperationEnd().Steps(static_cast<unsigned>(c.port)).empty());
        EXPECT_EQ(function->Wizard()->GetPhase(), CWizConfMonWizard::ePhaseConfirm);
        ASSERT_TRUE(zeroEnds());
        DropClosedWindows();
        // The calibration over, the page starts its run.
        start->setEnabled(true);
        start->click();
        Pump();
        EXPECT_TRUE(system->GetInstConfig()->IsPortInUse(c.port));
        EXPECT_EQ(function->Wizard()->GetPhase(), CWizConfMonWizard::ePhaseIdle);
        ASSERT_TRUE(
            AdvanceUntil([&] { return !system->GetInstConfig()->IsAnyPortInUse(); }, 120000));
        DropClosedWindows();
    }
}

// Evacuation and backfill say in the unit's log what they are, from start to end; the status
// window's header follows the unit's manifold and vacuum gauge as the runs move them (the
// demonstration unit takes them to the evacuation's pressures and the backfill's target), in
// the user's pressure unit.
TEST_F(HalviconProgramTest, EvacuationAndBackfillAreLoggedAsSuchAndTheHeaderFollowsTheUnit) {
    struct SUnitBack {
        ~SUnitBack() { CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 34); }
    } back;
    AddUnit(QStringLiteral("DEMO-65"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    SHLVLogEntries logged;
    system->GetLog()->AddObserver(&logged);
    emit system->Menu()->aboutToShow();
    system->Menu()->findChild<QAction*>("HalviconStatus")->trigger();
    Advance(1000);
    auto* view = dynamic_cast<CHLVStatusView*>(system->StatusWindow());
    ASSERT_NE(view, nullptr);
    // At rest the unit stands at atmosphere (its initial readings).
    EXPECT_EQ(view->Pressures()->text(),
              QStringLiteral("Manifold: 759.1200 mmHg    Vacuum gauge: 759.1234 mmHg"));

    NEvacBackfill::CConfirmView* evac = OpenEvacBackfill(*system, true);
    ASSERT_NE(evac, nullptr);
    evac->Fields()[0]->setValue(7.5);
    evac->Fields()[1]->setValue(12);
    evac->Fields()[2]->setValue(0.02);
    evac->PortBox(1)->setChecked(true);
    EvacBackfillStart(*system, true)->click();
    Pump();
    const std::string title = "Halvicon 1 (serial number DEMO-65)";
    EXPECT_EQ(logged.Count(NInstLog::eAnalysis, "Evacuation started on " + title + ", port 2."), 1);
    // Down to the unrestricted-evacuation pressure, then to the vacuum level.
    bool seenUnrestricted = false;
    ASSERT_TRUE(AdvanceUntil(
        [&] {
            seenUnrestricted =
                seenUnrestricted ||
                view->Pressures()->text() ==
                    QStringLiteral("Manifold: 12.0000 mmHg    Vacuum gauge: 12.0000 mmHg");
            return view->Pressures()->text() ==
                   QStringLiteral("Manifold: 0.0200 mmHg    Vacuum gauge: 0.0200 mmHg");
        },
        20000))
        << view->Pressures()->text().toStdString();
    EXPECT_TRUE(seenUnrestricted);
    ASSERT_TRUE(AdvanceUntil([&] { return !system->GetInstConfig()->IsPortInUse(1); }, 20000));
    EXPECT_EQ(logged.Count(NInstLog::eAnalysis, "Evacuation complete on " + title + ", port 2."),
              1);

    // The backfill, typed and shown in kPa: the unit gets 66.7 kPa as mmHg (500.29) and the
    // header gives it back in kPa.
    CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 32);
    NEvacBackfill::CConfirmView* backfill = OpenEvacBackfill(*system, false);
    ASSERT_NE(backfill, nullptr);
    backfill->Fields()[0]->setValue(66.7);
    backfill->PortBox(1)->setChecked(true);
    EvacBackfillStart(*system, false)->click();
    Pump();
    EXPECT_EQ(logged.Count(NInstLog::eAnalysis, "Backfill started on " + title + ", port 2."), 1);
    ASSERT_TRUE(AdvanceUntil(
        [&] {
            return view->Pressures()->text() ==
                   QStringLiteral("Manifold: 66.70000 kPa    Vacuum gauge: 66.70000 kPa");
        },
        20000))
        << view->Pressures()->text().toStdString();
    ASSERT_TRUE(AdvanceUntil([&] { return !system->GetInstConfig()->IsPortInUse(1); }, 20000));
    EXPECT_EQ(logged.Count(NInstLog::eAnalysis, "Backfill complete on " + title + ", port 2."), 1);
    EXPECT_EQ(logged.Count(NInstLog::eAnalysis, "Degas"), 0) << "neither run is a degas";
    system->GetLog()->RemoveObserver(&logged);
}

// A port's question (Skip, left open) goes when its port's run ends: it never outlives the step
// it asks about, and nothing is sent for it.
TEST_F(HalviconProgramTest, APortsOpenQuestionClosesWhenItsPortFinishes) {
    AddUnit(QStringLiteral("DEMO-66"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    NEvacBackfill::CConfirmView* evac = OpenEvacBackfill(*system, true);
    ASSERT_NE(evac, nullptr);
    evac->PortBox(1)->setChecked(true);
    EvacBackfillStart(*system, true)->click();
    Pump();
    // The start opens the status window.
    ASSERT_TRUE(AdvanceUntil([&] { return system->StatusWindow() != nullptr; }, 2000));
    auto* view = dynamic_cast<CHLVStatusView*>(system->StatusWindow());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(AdvanceUntil([&] { return view->SkipButton(1)->isEnabled(); }, 10000));
    view->SkipButton(1)->click();
    Pump();
    QPointer<QMessageBox> question = view->Question();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->isVisible());
    EXPECT_TRUE(question->text().contains(QStringLiteral("port 2")));
    ASSERT_TRUE(AdvanceUntil([&] { return !system->GetInstConfig()->IsPortInUse(1); }, 20000));
    DropClosedWindows();
    EXPECT_TRUE(!question || !question->isVisible()) << "the question went with its port's run";
    EXPECT_EQ(view->Question(), nullptr);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            EXPECT_FALSE(box->text().contains(QStringLiteral("Skip"))) << "no skip left open";
        }
    }
}

// File > Exit with the unit's log window open ends the program: the application's event loop
// returns, and no window of the program is left.
TEST_F(HalviconProgramTest, ExitWithTheUnitsLogOpenEndsTheProgram) {
    AddUnit(QStringLiteral("DEMO-67"));
    ASSERT_TRUE(AdvanceUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000));
    CInstrumentSystem941* system = FindHalviconSystem(0);
    emit system->Menu()->aboutToShow();
    system->Menu()->findChild<QAction*>("HalviconLog")->trigger();
    Pump();
    bool logShown = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        logShown =
            logShown || (w->isVisible() && w->findChild<QListWidget*>() &&
                         w->windowTitle().contains(QStringLiteral("log"), Qt::CaseInsensitive));
    ASSERT_TRUE(logShown);
    QAction* exit = frame->Action(kCmdAppExit);
    ASSERT_NE(exit, nullptr);
    // The loop runs as main() runs it; a loop that does not end within the bound fails.
    bool timedOut = false;
    QTimer::singleShot(0, exit, [exit] { exit->trigger(); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&timedOut] {
        timedOut = true;
        QCoreApplication::exit(2);
    });
    watchdog.start(10000);
    const int code = QApplication::exec();
    watchdog.stop();
    EXPECT_FALSE(timedOut) << "the program did not end";
    EXPECT_EQ(code, 0);
    CloseProgram();
    DropClosedWindows();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << "left open: " << w->windowTitle().toStdString();
}
