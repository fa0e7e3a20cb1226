// The program itself, started as main() starts it: a user adds a demonstration degas unit through
// the Halvicon popup, the unit comes up and its status window shows its ports.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "desktop/core/app_paths.h"
#include "desktop/core/defaults.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/prep/halvicon/hlv_chain.h"
#include "desktop/prep/halvicon/hlv_instrument.h"
#include "desktop/prep/halvicon/hlv_unit.h"
#include "desktop/prep/halvicon/hlv_views.h"
#include "desktop/prep/halvicon/tests/hlv_sim_support.h"
#include "desktop/records/file_manager.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/degas_table.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_log.h"
#include "desktop/shell/base_app.h"
#include "desktop/shell/main_frame.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"

// The system's font and picture libraries keep a few bytes of their own to the end.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libemf2svg\n";
}

namespace {

class HalviconProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        HLVTestApp();
        ASSERT_TRUE(home.isValid());
        m_program = GetProgramFilePath();
        m_oldSink = GetMessageSink();
        SetMessageSink(sink);
        app = std::make_unique<C6573App>(
            ParseAppOptions({QStringLiteral("6573"), QStringLiteral("--home"), home.path(),
                             QStringLiteral("--runtime"), home.path()}));
        ASSERT_TRUE(app->InitInstance()) << app->Trace().join('\n').toStdString();
        frame = app->MainFrame();
        ASSERT_NE(frame, nullptr);
        frame->resize(1280, 900);
        frame->show();
        Pump();
    }
    void TearDown() override {
        if (app) {
            app->ExitInstance();
            app.reset();
            Pump();
        }
        SetMessageSink(m_oldSink);
        SetProgramFilePath(m_program);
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
        QTest::keyClicks(dialog->SerialEdit(), serial);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        Pump();
    }
    // A sample with three heating stages in the vacuum unit's table.
    CFileSpec MakeSample(const QString& name) {
        const CFileSpec file(CStr::FromQString(home.filePath(name)));
        CGasAdsSample sample(GetProgramFileManager(), file, kAccessExclusive);
        EXPECT_TRUE(sample.IsOpen());
        if (auto* cond = dynamic_cast<CDegasCond*>(sample.GetPart(kSubsetDegasConditions))) {
            cond->DegasType = kDegasVacuumTable;
            cond->DegasTable->Clear();
            for (double soak : {90.0, 150.0, 300.0}) {
                CDegasTableEntry e;
                e.SoakTemp = soak;
                e.HLRampRate = 10;
                e.StepSoakTime = 60;
                cond->DegasTable->Insert(e, cond->DegasTable->GetCount());
            }
        }
        sample.SetSampleState(kStateNoData);
        EXPECT_NE(sample.Create(CFileSpec()), 0);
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
    // Starts the two samples on ports 2 and 5 through the unit's Degas dialog.
    void StartTwo(CInstrumentSystem941& system, const CFileSpec& a, const CFileSpec& b) {
        emit system.Menu()->aboutToShow();
        QAction* degas = system.Menu()->findChild<QAction*>("HalviconDegas");
        ASSERT_NE(degas, nullptr);
        ASSERT_TRUE(degas->isEnabled());
        degas->trigger();
        Pump();
        auto* dialog = frame->findChild<CHLVDegasDialog*>("HalviconDegasDialog");
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->FileEdit(1), a.GetFullPath().ToQString());
        QTest::keyClicks(dialog->FileEdit(4), b.GetFullPath().ToQString());
        EXPECT_TRUE(dialog->PortBox(1)->isChecked());
        dialog->findChild<QPushButton*>("HalviconDegasStart")->click();
        Pump();
    }

    CTimeManualClock clock{1000};
    CTimeScopedClock scoped{clock};
    QTemporaryDir home;
    std::shared_ptr<CScriptedMessageSink> sink = std::make_shared<CScriptedMessageSink>();
    std::unique_ptr<C6573App> app;
    CMainFrameBase* frame = nullptr;

private:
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

}  // namespace
