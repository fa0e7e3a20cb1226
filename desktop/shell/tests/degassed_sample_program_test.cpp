// Degas, then analyse: the analyst's everyday order of work, in the program itself with the
// demonstration analyzer as unit 1 and a demonstration degas unit added from the Halvicon menu. A
// sample degassed to its end goes into the Start Analysis window's port, by Browse or from its
// own window, and its analysis starts; its degas stays in its log.
#include <QAction>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "desktop/control/analysis_controller.h"
#include "desktop/control/frames/analysis_frame.h"
#include "desktop/control/frames/wizard_frame.h"
#include "desktop/prep/halvicon/hlv_degas.h"
#include "desktop/prep/halvicon/hlv_instrument.h"
#include "desktop/prep/halvicon/hlv_quickstart_wizard.h"
#include "desktop/prep/halvicon/hlv_unit.h"
#include "desktop/prep/halvicon/hlv_views.h"
#include "desktop/sample/degas_cond.h"
#include "desktop/sample/degas_table.h"
#include "desktop/sample/editors/port_samples_editor.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_log.h"
#include "desktop/shell/analyzer_systems.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"
#include "program_fixture.h"

namespace {

// The two ways a degassed sample reaches the analysis.
enum class EWay { kBrowse, kOwnWindow };
struct SWayCase {
    const char* name;
    EWay way;
};
const SWayCase kWays[] = {{"Browse", EWay::kBrowse}, {"its own window", EWay::kOwnWindow}};

class DegassedSampleProgramTest : public ProgramTest,
                                  public ::testing::WithParamInterface<SWayCase> {
protected:
    void SetUp() override {
        demo = std::make_unique<CDemoAnalyzerHome>(home, UserSettings().ToQString());
    }
    void TearDown() override {
        ProgramTest::TearDown();
        demo.reset();
    }
    bool RunUntil(const std::function<bool()>& done, int steps = 400) {
        return RunOnClock(clock, done, steps);
    }
    bool Told(const QString& part) const {
        for (const auto& a : sink->m_asked)
            if (a.text.ToQString().contains(part)) return true;
        return false;
    }
    QString AllTold() const {
        QStringList texts;
        for (const auto& a : sink->m_asked) texts << a.text.ToQString();
        return texts.join(QStringLiteral(" | "));
    }
    // The program with the demonstration analyzer up and its controller of normal analyses.
    void StartWithAnalyzer() {
        ASSERT_NO_FATAL_FAILURE(StartProgram(1280, 900));
        SetMessageSink(sink);
        ASSERT_TRUE(RunUntil([] { return CAnalyzerStartup::System(0) != nullptr; }))
            << "the demonstration analyzer came up";
        controller = CAnalyzerStartup::System(0)->Controller(kModeNormal);
        ASSERT_NE(controller, nullptr);
    }
    // Halvicon > Add... with the demonstration unit's serial, as the user adds one; the unit.
    void AddDegasUnit(CInstrumentSystem941*& unit) {
        auto* popup = frame->menuBar()->findChild<QMenu*>(QStringLiteral("HalviconPopup"));
        ASSERT_NE(popup, nullptr) << "the Halvicon menu";
        emit popup->aboutToShow();
        QAction* add = popup->findChild<QAction*>(QStringLiteral("HalviconAdd"));
        ASSERT_NE(add, nullptr);
        ASSERT_TRUE(add->isEnabled());
        add->trigger();
        Pump();
        auto* dialog = frame->findChild<CHLVAddDialog*>(QStringLiteral("HalviconAddDialog"));
        ASSERT_NE(dialog, nullptr) << "Halvicon > Add... opens its dialog";
        QTest::keyClicks(dialog->SerialEdit(), QStringLiteral("DEMO-2"));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        Pump();
        ASSERT_TRUE(RunUntil([] { return FindHalviconSystem(0) != nullptr; }, 400))
            << "the demonstration degas unit came up";
        unit = FindHalviconSystem(0);
    }
    // A new sample whose degas conditions heat in three stages on a vacuum unit.
    QString WriteSampleToDegas(const QString& name) {
        return WriteNewSample(name, [](CGasAdsSample& s) {
            auto* cond = PartOf<CDegasCond>(s, kSubsetDegasConditions);
            if (!cond) return false;
            cond->DegasType = kDegasVacuumTable;
            cond->DegasTable->Clear();
            for (const double soak : {90.0, 150.0, 300.0}) {
                CDegasTableEntry e;
                e.SoakTemp = soak;
                e.HLRampRate = 10;
                e.StepSoakTime = 60;
                cond->DegasTable->Insert(e, cond->DegasTable->GetCount());
            }
            return true;
        });
    }
    // The unit's Degas function from its menu, the sample chosen with port 2's button, Start; the
    // model clock then runs until the unit has degassed it to the end.
    void DegasToTheEnd(CInstrumentSystem941& unit, const QString& path) {
        emit unit.Menu()->aboutToShow();
        QAction* command = unit.Menu()->findChild<QAction*>(QStringLiteral("HalviconDegas"));
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->isEnabled());
        command->trigger();
        Pump();
        CWizConfMon* degas = unit.DegasWizard();
        auto* window = degas ? dynamic_cast<CDegasWizardFrame*>(degas->GetFrame()) : nullptr;
        ASSERT_NE(window, nullptr) << "the Degas window opens";
        auto* page = window->View()
                         ? dynamic_cast<CWizTypeSelect::CView*>(window->View()->Content())
                         : nullptr;
        ASSERT_NE(page, nullptr);
        CWizTypeDegas::Selector keep = CWizTypeDegas::FileSelector();
        CWizTypeDegas::FileSelector() = [path](QWidget*, bool) { return QStringList{path}; };
        page->Button(1)->click();
        CWizTypeDegas::FileSelector() = keep;
        Pump();
        QPushButton* start = window->Bar()->Button(0);
        ASSERT_TRUE(start->isEnabled()) << "Start of the Degas window";
        start->click();
        Pump();
        ASSERT_TRUE(RunUntil([&] { return unit.GetInstConfig()->IsPortInUse(1); }, 100));
        ASSERT_TRUE(RunUntil([&] { return !unit.GetInstConfig()->IsPortInUse(1); }, 1500))
            << "the unit degassed the sample to the end";
        ASSERT_EQ(StoredState(path), kStatePrepDone);
    }
    uint16_t StoredState(const QString& path) {
        CGasAdsSample sample(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                             kAccessSharedRead);
        return sample.GetSampleState();
    }
    QStringList StoredLog(const QString& path) {
        CGasAdsSample sample(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                             kAccessSharedRead);
        QStringList texts;
        if (auto* log = dynamic_cast<CSampleLog*>(sample.GetPart(kSubsetSampleLog)))
            for (const auto& e : log->Entries()) texts << e.Text.ToQString();
        return texts;
    }
    static bool Holds(const QStringList& texts, const QString& part) {
        for (const QString& t : texts)
            if (t.contains(part)) return true;
        return false;
    }
    // Unit 1 > Start Analysis...: the analysis window.
    CAnalysisFrame* OpenStartAnalysisWindow() {
        QAction* start = MenuItem(QStringLiteral("Unit 1"), QStringLiteral("Start Analysis..."));
        EXPECT_NE(start, nullptr) << "Unit 1 > Start Analysis...";
        if (!start) return nullptr;
        start->trigger();
        Pump();
        return dynamic_cast<CAnalysisFrame*>(controller->GetFrame());
    }
    // The port row's Browse button with the file chosen in its selector.
    void BrowseIntoPort0(CAnalysisFrame& window, const QString& path) {
        CAnalysisSamplesView* rows = nullptr;
        for (QWidget* w : window.Window()->Outer()->findChildren<QWidget*>())
            if (auto* page = dynamic_cast<CSelectSamplesPage*>(w)) rows = page->PortRows();
        ASSERT_NE(rows, nullptr) << "the page shows the port rows";
        auto* browse = Control<QPushButton>(rows->GetWnd(), kCtlPortBrowse);
        ASSERT_NE(browse, nullptr);
        frame->selectFiles = [path](const QString&, const QString&, const QStringList&, bool) {
            return QStringList{path};
        };
        QTest::mouseClick(browse, Qt::LeftButton);
        Pump();
    }

    CTimeManualClock clock{1000};
    CTimeScopedClock scoped{clock};
    std::shared_ptr<CScriptedMessageSink> sink = std::make_shared<CScriptedMessageSink>();
    std::unique_ptr<CDemoAnalyzerHome> demo;
    CAnalysisControllerBase* controller = nullptr;
};

// A sample degassed to its end on the demonstration unit is taken into the port of Start
// Analysis, chosen with Browse or open in its own window (which closes and hands it over); Start
// starts its analysis at once (a degassed sample holds no isotherm to replace), and the run keeps
// the degas in the sample's log beside its own start. Before, the port refused it ("not in a state
// that can be chosen here").
TEST_P(DegassedSampleProgramTest, ADegassedSampleIsAnalysedAndItsDegasStaysInItsLog) {
    ASSERT_NO_FATAL_FAILURE(StartWithAnalyzer());
    CInstrumentSystem941* unit = nullptr;
    ASSERT_NO_FATAL_FAILURE(AddDegasUnit(unit));
    const QString path = WriteSampleToDegas(QStringLiteral("DEGASSED.SMP"));
    ASSERT_FALSE(path.isEmpty());
    ASSERT_NO_FATAL_FAILURE(DegasToTheEnd(*unit, path));
    const QStringList degasLog = StoredLog(path);
    ASSERT_TRUE(Holds(degasLog, QStringLiteral("Degas complete.")))
        << degasLog.join('|').toStdString();

    CContainer* own = nullptr;
    if (GetParam().way == EWay::kOwnWindow) {
        own = OpenWithFileOpen(path);
        ASSERT_NE(own, nullptr) << "File > Open shows the degassed sample in its window";
    }
    sink->m_asked.clear();
    CAnalysisFrame* window = OpenStartAnalysisWindow();
    ASSERT_NE(window, nullptr) << "the analysis window opens";
    ASSERT_NO_FATAL_FAILURE(BrowseIntoPort0(*window, path));
    EXPECT_FALSE(Told(QStringLiteral("not in a state"))) << AllTold().toStdString();
    auto sample = controller->Wizard()->Samples().GetSample(0);
    ASSERT_NE(sample, nullptr) << "the port takes the degassed sample: " << AllTold().toStdString();
    EXPECT_EQ(sample->GetFileSpec().GetFullPath().ToQString(), path);
    if (own) {
        EXPECT_TRUE(frame->OpenContainers().empty()) << "its window handed the sample over";
    }
    sample.reset();

    QPushButton* start = window->Bar()->Button(1);
    ASSERT_TRUE(start && start->isEnabled()) << "Start can be pressed";
    sink->m_asked.clear();
    QTest::mouseClick(start, Qt::LeftButton);
    Pump();
    EXPECT_TRUE(sink->m_asked.empty())
        << "nothing to replace, nothing asked: " << AllTold().toStdString();
    ASSERT_TRUE(RunUntil([&] { return controller->Wizard()->GetStateId() == 2; }, 100))
        << "the analysis starts: " << AllTold().toStdString();
    sample = controller->Wizard()->Samples().GetSample(0);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->GetSampleState(), kStateRunning);
    const QStringList runLog = StoredLog(path);
    for (const QString& entry : degasLog)
        EXPECT_TRUE(runLog.contains(entry)) << "the degas entry stays: " << entry.toStdString();
    EXPECT_GT(runLog.size(), degasLog.size()) << "the run's start is logged after the degas";
}

INSTANTIATE_TEST_SUITE_P(Ways, DegassedSampleProgramTest, ::testing::ValuesIn(kWays),
                         [](const ::testing::TestParamInfo<SWayCase>& info) {
                             return info.param.way == EWay::kBrowse ? std::string("Browse")
                                                                    : std::string("OwnWindow");
                         });

}  // namespace
