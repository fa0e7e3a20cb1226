// Unit 1 > Start Analysis... as the analyst uses it in the program, with the demonstration
// analyzer (no tall elevator) as unit 1: a sample chosen with its port row's Browse button, and
// the Start button pressed.
#include <QAbstractButton>
#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/control/analysis_controller.h"
#include "desktop/control/analysis_wizard.h"
#include "desktop/control/frames/analysis_frame.h"
#include "desktop/control/frames/wizard_frame.h"
#include "desktop/instrument/dialogs/log_window.h"
#include "desktop/instrument/inst_init.h"
#include "desktop/instrument/physical_tcp.h"
#include "desktop/sample/collected_data.h"
#include "desktop/sample/editors/port_samples_editor.h"
#include "desktop/sample/sample_log.h"
#include "desktop/shell/analyzer_systems.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"
#include "platform/desktop/wnd.h"
#include "program_fixture.h"

namespace {

// Answers questions as an analyst at a real message box does: the program's event loop runs
// while the box is open (its timers and posted events with it), then the scripted answer is
// given.
class CAnswerAfterALookSink : public CScriptedMessageSink {
public:
    int32_t ShowMessage(const CStr& text, int32_t kind, void* parent, bool noteLayout) override {
        if (kind == kMsgYesNo && whileOpen) whileOpen();
        return CScriptedMessageSink::ShowMessage(text, kind, parent, noteLayout);
    }
    std::function<void()> whileOpen;
};

// The two answers to a question at Start, and the wizard state each leaves (1 the sample page
// still open, 2 the run started).
struct SAnswerCase {
    const char* name;
    int32_t answer;
    int expectedState;
};
const SAnswerCase kAnswerCases[] = {{"No", kAnsNo, 1}, {"Yes", kAnsYes, 2}};

class StartAnalysisProgramTest : public ProgramTest {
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
    // The program with the analyzer up; the questions go to the sink.
    C6573InstrumentSystem* StartWithAnalyzer(const QStringList& more = {}) {
        StartProgram(1280, 900, more);
        SetMessageSink(sink);
        // A second of the box standing open: ten steps of the program's clock and loop.
        sink->whileOpen = [this] {
            RunOnClock(
                clock, [] { return false; }, 10);
        };
        if (!RunUntil([] { return CAnalyzerStartup::System(0) != nullptr; })) return nullptr;
        return CAnalyzerStartup::System(0);
    }
    // The program with the analyzer up, and the analyzer's controller of normal analyses.
    void StartController(CAnalysisControllerBase*& controller, const QStringList& more = {}) {
        controller = nullptr;
        system = StartWithAnalyzer(more);
        ASSERT_NE(system, nullptr) << "the demonstration analyzer came up";
        controller = system->Controller(kModeNormal);
        ASSERT_NE(controller, nullptr);
    }
    // The item of the analyzer's menu with the text (without its '&').
    QAction* UnitCommand(const QString& text) const {
        return MenuItem(QStringLiteral("Unit 1"), text);
    }
    // Unit 1 > Start Analysis...: the analysis window of the controller.
    CAnalysisFrame* OpenStartAnalysisWindow(CAnalysisControllerBase& controller) {
        QAction* start = UnitCommand(QStringLiteral("Start Analysis..."));
        EXPECT_NE(start, nullptr) << "Unit 1 > Start Analysis...";
        if (!start) return nullptr;
        start->trigger();
        Pump();
        return dynamic_cast<CAnalysisFrame*>(controller.GetFrame());
    }
    // The port rows of the window's sample page.
    static CAnalysisSamplesView* PortRows(CAnalysisFrame& window) {
        // The page class has no meta-object of its own: findChild would take any widget.
        for (QWidget* w : window.Window()->Outer()->findChildren<QWidget*>())
            if (auto* page = dynamic_cast<CSelectSamplesPage*>(w)) return page->PortRows();
        return nullptr;
    }
    // The port row's Browse button with the file chosen in its selector.
    void BrowseIntoPort0(CAnalysisFrame& window, const QString& path) {
        CAnalysisSamplesView* rows = PortRows(window);
        ASSERT_NE(rows, nullptr) << "the page shows the port rows";
        auto* browse = Control<QPushButton>(rows->GetWnd(), kCtlPortBrowse);
        ASSERT_NE(browse, nullptr);
        frame->selectFiles = [path](const QString&, const QString&, const QStringList&, bool) {
            return QStringList{path};
        };
        QTest::mouseClick(browse, Qt::LeftButton);
        Pump();
    }
    // A sample of its defaults written under the name and browsed into port 0 of the Start
    // Analysis window; the window.
    void BrowseNewSampleIn(CAnalysisControllerBase& controller, const QString& name,
                           CAnalysisFrame*& window) {
        const QString path = WriteNewSample(name, [](CGasAdsSample&) { return true; });
        ASSERT_FALSE(path.isEmpty());
        window = OpenStartAnalysisWindow(controller);
        ASSERT_NE(window, nullptr);
        ASSERT_NO_FATAL_FAILURE(BrowseIntoPort0(*window, path));
    }
    // Unit 1 > Start Analysis... and the port row's New...: the window, the button, and the new
    // sample's window, the only one open.
    void NewSampleFromPortRow(CAnalysisControllerBase& controller, CAnalysisFrame*& window,
                              QPushButton*& make, CContainer*& sample) {
        window = OpenStartAnalysisWindow(controller);
        ASSERT_NE(window, nullptr);
        CAnalysisSamplesView* rows = PortRows(*window);
        ASSERT_NE(rows, nullptr);
        make = Control<QPushButton>(rows->GetWnd(), kCtlPortNew);
        ASSERT_NE(make, nullptr);
        QTest::mouseClick(make, Qt::LeftButton);
        Pump();
        ASSERT_EQ(frame->OpenContainers().size(), 1u) << "New... opens the new sample's window";
        sample = frame->OpenContainers().front();
    }
    // Gives the field the focus as a click does and types the text over what it shows.
    static void TypeOver(QLineEdit* field, const QString& text) {
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        QTest::keyClicks(field, text);
        Pump();
    }
    // A sample holding an isotherm of ten units at each of the relative pressures.
    QString WriteSampleWithIsotherm(const QString& name, const std::vector<double>& pressures) {
        return WriteNewSample(name, [&](CGasAdsSample& s) {
            const std::vector<double> quantities(pressures.size(), 10.0);
            return s.GetCollectedData()->ReplaceIsotherm(true, pressures, quantities);
        });
    }
    bool Told(const QString& part) const {
        for (const auto& a : sink->m_asked)
            if (a.text.ToQString().contains(part)) return true;
        return false;
    }
    // The Start Analysis window with the sample in port 0 (browsed in when the port is empty),
    // Start pressed and the question that follows answered with `answer`.
    void PressStartAnswering(CAnalysisControllerBase& controller, const QString& path,
                             int32_t answer) {
        CAnalysisFrame* window = OpenStartAnalysisWindow(controller);
        ASSERT_NE(window, nullptr) << "the analysis window opens";
        if (!controller.Wizard()->Samples().GetSample(0)) {
            ASSERT_NO_FATAL_FAILURE(BrowseIntoPort0(*window, path));
        }
        ASSERT_NE(controller.Wizard()->Samples().GetSample(0), nullptr) << AllTold().toStdString();
        sink->m_asked.clear();
        sink->Script({answer});
        QPushButton* start = window->Bar()->Button(1);
        ASSERT_NE(start, nullptr);
        ASSERT_TRUE(start->isEnabled());
        QTest::mouseClick(start, Qt::LeftButton);
        Pump();
    }

    QString AllTold() const {
        QStringList texts;
        for (const auto& a : sink->m_asked) texts << a.text.ToQString();
        return texts.join(QStringLiteral(" | "));
    }

    CTimeManualClock clock{1000};
    CTimeScopedClock scoped{clock};
    std::shared_ptr<CAnswerAfterALookSink> sink = std::make_shared<CAnswerAfterALookSink>();
    std::unique_ptr<CDemoAnalyzerHome> demo;
    C6573InstrumentSystem* system = nullptr;
};

// Conditions with desorption points on an analyzer without the tall elevator: the program asks
// whether to go on, and Yes starts the analysis (the analyzer leaves the desorption points out)
// with the chosen sample, which the run holds as running. No keeps the window on its sample page
// with the sample still in its port.
TEST_F(StartAnalysisProgramTest, DesorptionWithoutTheTallElevatorStartsWhenTheAnalystSaysYes) {
    CAnalysisControllerBase* controller = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartController(controller));
    ASSERT_FALSE(system->Profile().hasTallElevator);
    const QString path = WriteNewSample(QStringLiteral("DESORB.SMP"), [](CGasAdsSample& s) {
        auto* cond = PartOf<CGasAdsAnalysisCond>(s, kSubsetAnalysisConditions);
        if (!cond) return false;
        cond->PressureTable.AppendSegment(0, 0.2, 0.1);
        std::vector<double> targets;
        uint16_t adsorption = 0;
        cond->PressureTable.ExpandTargets(targets, adsorption);
        return targets.size() > adsorption;
    });
    ASSERT_FALSE(path.isEmpty()) << "a sample with desorption points";

    // The counts the question and the log name, from the conditions themselves.
    size_t desorption = 0, adsorption = 0;
    {
        CGasAdsSample s(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                        kAccessSharedRead);
        auto* cond = PartOf<CGasAdsAnalysisCond>(s, kSubsetAnalysisConditions);
        ASSERT_NE(cond, nullptr);
        std::vector<double> targets;
        uint16_t count = 0;
        cond->PressureTable.ExpandTargets(targets, count);
        adsorption = count;
        desorption = targets.size() - count;
    }
    const QString leftOut = QStringLiteral("has %1 desorption points").arg(desorption);
    const QString measured = QStringLiteral("only the %1 adsorption points").arg(adsorption);

    for (const SAnswerCase& c : kAnswerCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(PressStartAnswering(*controller, path, c.answer));
        EXPECT_TRUE(Told(QStringLiteral("no tall elevator"))) << AllTold().toStdString();
        // The question says what goes: the desorption points, and what is measured.
        EXPECT_TRUE(Told(leftOut) && Told(QStringLiteral("left out")) && Told(measured))
            << AllTold().toStdString();
        EXPECT_FALSE(Told(QStringLiteral("is not there"))) << AllTold().toStdString();
        EXPECT_EQ(controller->Wizard()->GetStateId(), c.expectedState);
        auto sample = controller->Wizard()->Samples().GetSample(0);
        ASSERT_NE(sample, nullptr) << "the port keeps its sample";
        EXPECT_EQ(sample->GetFileSpec().GetFullPath().ToQString(), path);
        std::string log;
        if (auto* l = dynamic_cast<CSampleLog*>(sample->GetPart(kSubsetSampleLog)))
            for (const auto& e : l->Entries()) log += e.Text.ToUtf8() + "\n";
        const std::string said =
            QStringLiteral("%1 desorption points of the conditions were left out")
                .arg(desorption)
                .toStdString();
        if (c.expectedState == 2) {
            EXPECT_EQ(sample->GetSampleState(), kStateRunning);
            EXPECT_NE(log.find(said), std::string::npos) << "the sample's log: " << log;
        } else {
            EXPECT_EQ(log.find(said), std::string::npos) << "No starts nothing: " << log;
        }
    }
}

// The window's Po and bath temperature rows follow the chosen sample's choices: a value the run
// takes as typed shows there, the sample's own, in its field; one the analyzer measures or the
// run derives shows no field, and its caption says where it comes from. The Po row of a choice
// whose temperature follows from Po is the Po the temperature is taken from.
TEST_F(StartAnalysisProgramTest, TheWindowShowsEachValueOnceWithWhereItComesFrom) {
    CAnalysisControllerBase* controller = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartController(controller));
    struct Case {
        const char* name;
        uint16_t poOption, temperatureOption;
        unsigned poCaption, bathCaption;
        const char* poShown;    // nullptr: no field
        const char* bathShown;  // nullptr: no field
    };
    using P = CSelectSamplesPage;
    const Case cases[] = {
        {"Po measured, bath entered", 5, 0, P::kTextPoMeasured, P::kTextBathEntered, nullptr,
         "80.40"},
        {"Po from the saturation-pressure table, temperature from Po", 2, 1,
         P::kTextPoForTemperature, P::kTextBathFromPo, "800.000", nullptr},
        {"Po entered, temperature from Po", 0, 1, P::kTextPoEntered, P::kTextBathFromPo, "755.000",
         nullptr},
        {"Po from the bath temperature", 7, 0, P::kTextPoFromBath, P::kTextBathEntered, nullptr,
         "80.40"},
        {"Po entered, bath entered", 0, 0, P::kTextPoEntered, P::kTextBathEntered, "755.000",
         "80.40"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path =
            WriteNewSample(QStringLiteral("SRC%1.SMP").arg(++n), [&c](CGasAdsSample& s) {
                auto* cond = PartOf<CGasAdsAnalysisCond>(s, kSubsetAnalysisConditions);
                if (!cond) return false;
                cond->PoAndT.poOption = c.poOption;
                cond->PoAndT.temperatureOption = c.temperatureOption;
                cond->PoAndT.po.SetValue(755.0);
                cond->PoAndT.poComputedT.SetValue(800.0);
                cond->PoAndT.bathTemperature.SetValue(80.4);
                return true;
            });
        ASSERT_FALSE(path.isEmpty());
        CAnalysisFrame* window = OpenStartAnalysisWindow(*controller);
        ASSERT_NE(window, nullptr);
        ASSERT_NO_FATAL_FAILURE(BrowseIntoPort0(*window, path));
        CSelectSamplesPage* page = nullptr;
        for (QWidget* w : window->Window()->Outer()->findChildren<QWidget*>())
            if (auto* p = dynamic_cast<CSelectSamplesPage*>(w)) page = p;
        ASSERT_NE(page, nullptr);
        auto* poCaption = Control<QLabel>(page, 9703);
        auto* bathCaption = Control<QLabel>(page, P::kBathLabel);
        auto* po = Control<QLineEdit>(page, P::kPo);
        auto* bath = Control<QLineEdit>(page, P::kBath);
        ASSERT_TRUE(poCaption && bathCaption && po && bath);
        EXPECT_EQ(poCaption->text(), CStr::CStrFromResource(c.poCaption).ToQString());
        EXPECT_EQ(bathCaption->text(), CStr::CStrFromResource(c.bathCaption).ToQString());
        EXPECT_EQ(po->isVisible(), c.poShown != nullptr);
        EXPECT_EQ(bath->isVisible(), c.bathShown != nullptr);
        if (c.poShown) {
            EXPECT_EQ(po->text(), QString::fromUtf8(c.poShown));
        }
        if (c.bathShown) {
            EXPECT_EQ(bath->text(), QString::fromUtf8(c.bathShown));
        }
        // The captions fit the window.
        EXPECT_LE(poCaption->sizeHint().width(), poCaption->width() + 1)
            << poCaption->text().toStdString();
        EXPECT_TRUE(window->Bar()->Button(1)->isEnabled()) << "Start can be pressed";
        // Cancel closes the window for the next sample.
        QTest::mouseClick(window->Bar()->Button(3), Qt::LeftButton);
        Pump();
    }
}

// New... in the port row opens a new sample's window; saved there under a name of the user's
// and closed, the sample goes into the port and Start can be pressed. The port stayed empty and
// its buttons greyed for good before.
TEST_F(StartAnalysisProgramTest, ANewSampleSavedAndClosedGoesIntoThePort) {
    CAnalysisControllerBase* controller = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartController(controller));
    CAnalysisFrame* window = nullptr;
    QPushButton* make = nullptr;
    CContainer* sample = nullptr;
    ASSERT_NO_FATAL_FAILURE(NewSampleFromPortRow(*controller, window, make, sample));
    auto* saveAs = Control<QAbstractButton>(sample->Wnd(), kSaveButtonId);
    ASSERT_NE(saveAs, nullptr);
    OnNextDialog(
        [](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            ASSERT_NE(files, nullptr);
            EXPECT_TRUE(TypeInFileDialog(files, QStringLiteral("PORTNEW.SMP")));
        },
        [saveAs] { QTest::mouseClick(saveAs, Qt::LeftButton); });
    // Saved under its name, the sample shows in a window of its own again.
    ASSERT_EQ(frame->OpenContainers().size(), 1u);
    sample = frame->OpenContainers().front();
    const QString saved = sample->GetRecord()->GetFilePath();
    ASSERT_TRUE(saved.endsWith(QStringLiteral("PORTNEW.SMP"))) << saved.toStdString();
    sample->Close(true);
    Pump();
    auto taken = [&] {
        auto s = controller->Wizard()->Samples().GetSample(0);
        return s && s->GetFileSpec().GetFullPath().ToQString() == saved;
    };
    for (int i = 0; i < 200 && !taken(); ++i) QTest::qWait(10);
    EXPECT_TRUE(taken()) << "the port takes the saved sample within 2 s";
    EXPECT_TRUE(window->Bar()->Button(1)->isEnabled()) << "Start can be pressed";
    EXPECT_TRUE(make->isEnabled()) << "the row is no longer locked";
}

// New... in the port row makes its sample as File > New does: its window shows a sample ID of its
// own, never the "$" that stands for it, and takes the next number of the sequence, so a sample
// made with File > New afterwards has another ID.
TEST_F(StartAnalysisProgramTest, ANewSampleFromThePortRowShowsASampleIdOfItsOwn) {
    CAnalysisControllerBase* controller = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartController(controller));
    CAnalysisFrame* window = nullptr;
    QPushButton* make = nullptr;
    CContainer* fromPort = nullptr;
    ASSERT_NO_FATAL_FAILURE(NewSampleFromPortRow(*controller, window, make, fromPort));
    auto* id = Control<QLineEdit>(fromPort->Wnd(), 1012);
    ASSERT_NE(id, nullptr) << "the sample window's ID field";
    const QString portId = id->text();
    EXPECT_FALSE(portId.trimmed().isEmpty());
    EXPECT_FALSE(portId.contains('$')) << portId.toStdString();
    EXPECT_TRUE(fromPort->IsModified()) << "a new sample waits for its first save";

    CContainer* fromMenu = NewSample();
    ASSERT_NE(fromMenu, nullptr) << "File > New opens a sample";
    ASSERT_NE(fromMenu, fromPort);
    auto* menuId = Control<QLineEdit>(fromMenu->Wnd(), 1012);
    ASSERT_NE(menuId, nullptr);
    EXPECT_FALSE(menuId->text().contains('$')) << menuId->text().toStdString();
    EXPECT_NE(menuId->text(), portId) << "the port's new sample took a number of the sequence";
    for (CContainer* c : {fromPort, fromMenu}) c->SetModified(false);
}

// Start on a sample that already holds an isotherm asks first: No keeps the window on its sample
// page and the sample's points as they were; Yes starts the analysis.
TEST_F(StartAnalysisProgramTest, StartOnAnAnalysedSampleAsksBeforeItsIsothermIsReplaced) {
    CAnalysisControllerBase* controller = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartController(controller));
    const std::vector<double> pressures{0.05, 0.10, 0.15, 0.20, 0.25, 0.30};
    const QString path = WriteSampleWithIsotherm(QStringLiteral("ANALYSED.SMP"), pressures);
    ASSERT_FALSE(path.isEmpty()) << "a sample with an isotherm";
    auto pointsOnDisk = [&] {
        CGasAdsSample saved(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                            kAccessSharedRead);
        return saved.GetCollectedData() ? saved.GetCollectedData()->GetPointCount() : -1;
    };
    ASSERT_EQ(pointsOnDisk(), static_cast<int>(pressures.size()));

    for (const SAnswerCase& c : kAnswerCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(PressStartAnswering(*controller, path, c.answer));
        ASSERT_EQ(sink->m_asked.size(), 1u) << AllTold().toStdString();
        EXPECT_TRUE(Told(QStringLiteral("already holds an isotherm"))) << AllTold().toStdString();
        EXPECT_EQ(controller->Wizard()->GetStateId(), c.expectedState);
        if (c.answer == kAnsNo) {
            EXPECT_EQ(pointsOnDisk(), static_cast<int>(pressures.size()))
                << "the isotherm stays as it was";
        }
    }
}

// The Po field checks what is typed as the sample's own Po field does: a letter is refused as it
// is typed, a Po beyond the range is marked red, the window's status line says so with the range
// and Start is withheld; a good Po takes the mark and the message away and Start comes back.
TEST_F(StartAnalysisProgramTest, ThePoFieldChecksWhatIsTypedWhereItIsTyped) {
    CAnalysisControllerBase* controller = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartController(controller));
    CAnalysisFrame* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(BrowseNewSampleIn(*controller, QStringLiteral("POFIELD.SMP"), window));
    QPushButton* start = window->Bar()->Button(1);
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(start->isEnabled());
    auto* po = Control<QLineEdit>(window->Window()->Outer(), CSelectSamplesPage::kPo);
    ASSERT_NE(po, nullptr);
    ASSERT_TRUE(po->isVisible());
    window->Window()->Outer()->activateWindow();
    (void)QTest::qWaitForWindowActive(window->Window()->Outer()->window(), 200);
    po->setFocus(Qt::MouseFocusReason);
    Pump();
    ASSERT_TRUE(po->hasFocus());
    const QColor red(255, 0, 0);
    const QString before = po->text();

    // Letters never reach the field.
    po->selectAll();
    QTest::keyClicks(po, QStringLiteral("abc"));
    Pump();
    EXPECT_EQ(po->text(), before);
    EXPECT_TRUE(start->isEnabled());

    // Ten times Po's largest value, in the unit the field shows.
    const TFormatter<double>& f = DPoPress::Formatter();
    const QString tooHigh = QString::number(f.ToDisplayUnits(f.GetMaximum()) * 10, 'f', 0);
    po->selectAll();
    QTest::keyClicks(po, tooHigh);
    Pump();
    EXPECT_EQ(po->text(), tooHigh);
    EXPECT_EQ(po->palette().color(QPalette::Base), red) << "marked where it is typed";
    const QString said = window->StatusText();
    EXPECT_TRUE(said.startsWith(QStringLiteral("The value is out of range. Enter a value from ")))
        << said.toStdString();
    EXPECT_TRUE(
        said.contains(QString::fromStdU16String(f.FormatEditText(f.GetMaximum()).Text()).trimmed()))
        << said.toStdString();
    EXPECT_FALSE(start->isEnabled());

    po->selectAll();
    QTest::keyClicks(po, QStringLiteral("700"));
    Pump();
    EXPECT_NE(po->palette().color(QPalette::Base), red);
    // What stays is the hint of the range, as the sample's form gives it.
    EXPECT_FALSE(window->StatusText().contains(QStringLiteral("out of range")))
        << window->StatusText().toStdString();
    EXPECT_TRUE(start->isEnabled());
}

// The bytes of a file; empty when it cannot be read.
QByteArray SampleFileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DeclinedStartTest : public StartAnalysisProgramTest {
protected:
    QString WriteAnalysedSample() {
        return WriteNewSample(QStringLiteral("DECLINED.SMP"), [](CGasAdsSample& s) {
            auto* cond = PartOf<CGasAdsAnalysisCond>(s, kSubsetAnalysisConditions);
            if (!cond) return false;
            cond->PressureTable.AppendSegment(0, 0.2, 0.1);
            cond->PoAndT.SetPoValue(700.0);
            s.GetCollectedData()->GetPoAndT().m_enteredPo = 700.0;
            const std::vector<double> pressures{0.05, 0.10, 0.15, 0.20, 0.25, 0.30};
            return s.GetCollectedData()->ReplaceIsotherm(
                true, pressures, std::vector<double>(pressures.size(), 10.0));
        });
    }
    // The window with the sample browsed into its port and 760 typed as the page's Po.
    CAnalysisFrame* BrowseAndTypePo(CAnalysisControllerBase& controller, const QString& path) {
        CAnalysisFrame* window = OpenStartAnalysisWindow(controller);
        EXPECT_NE(window, nullptr) << "the analysis window opens";
        if (!window) return nullptr;
        BrowseIntoPort0(*window, path);
        EXPECT_NE(controller.Wizard()->Samples().GetSample(0), nullptr) << AllTold().toStdString();
        auto* po = Control<QLineEdit>(window->Window()->Outer(), CSelectSamplesPage::kPo);
        EXPECT_NE(po, nullptr);
        if (!po) return nullptr;
        TypeOver(po, QStringLiteral("760"));
        EXPECT_EQ(po->text(), QStringLiteral("760"));
        return window;
    }
};

// Start on an analysed sample whose desorption points the analyzer (no tall elevator) cannot
// take: Yes to replacing its isotherm, No to going on without the desorption points. Nothing
// starts and the sample file is byte for byte as it was: its Po and its points' p/p° untouched.
TEST_F(DeclinedStartTest, AStartDeclinedAtTheElevatorQuestionLeavesTheFileAsItWas) {
    CAnalysisControllerBase* controller = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartController(controller));
    ASSERT_FALSE(system->Profile().hasTallElevator);
    const QString path = WriteAnalysedSample();
    ASSERT_FALSE(path.isEmpty());
    CAnalysisFrame* window = BrowseAndTypePo(*controller, path);
    ASSERT_NE(window, nullptr);
    const QByteArray before = SampleFileBytes(path);
    ASSERT_FALSE(before.isEmpty());

    sink->m_asked.clear();
    sink->Script({kAnsYes, kAnsNo});
    QTest::mouseClick(window->Bar()->Button(1), Qt::LeftButton);
    Pump();
    ASSERT_EQ(sink->m_asked.size(), 2u) << AllTold().toStdString();
    EXPECT_TRUE(sink->m_asked[0].text.ToQString().contains(QStringLiteral("already holds")))
        << AllTold().toStdString();
    EXPECT_TRUE(sink->m_asked[1].text.ToQString().contains(QStringLiteral("no tall elevator")))
        << AllTold().toStdString();
    EXPECT_EQ(controller->Wizard()->GetStateId(), 1) << "no run started";
    EXPECT_TRUE(SampleFileBytes(path) == before) << "the sample file was rewritten";
    // What the analyst sees of the sample afterwards is what the file held.
    CGasAdsSample saved(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                        kAccessSharedRead);
    ASSERT_NE(saved.GetCollectedData(), nullptr);
    EXPECT_DOUBLE_EQ(saved.GetCollectedData()->GetPoAndT().m_enteredPo, 700.0);
}

// A declined start after a finished run: the run ended, Next > on it, the sample browsed in
// again, its Po changed, Start, and No to replacing its isotherm. Nothing starts and the sample
// file is byte for byte what the run left (choosing it wrote it anew before), also at a second
// decline.
TEST_F(DeclinedStartTest, AStartDeclinedAfterAFinishedRunLeavesTheFileAsItWas) {
    CAnalysisControllerBase* controller = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartController(controller));
    const QString path = WriteSampleWithIsotherm(QStringLiteral("FINISHED.SMP"),
                                                 {0.05, 0.10, 0.15, 0.20, 0.25, 0.30});
    ASSERT_FALSE(path.isEmpty());
    ASSERT_NO_FATAL_FAILURE(PressStartAnswering(*controller, path, kAnsYes));
    ASSERT_EQ(controller->Wizard()->GetStateId(), 2) << AllTold().toStdString();
    ASSERT_TRUE(RunUntil([&] { return controller->Wizard()->GetStateId() == 3; }, 12000))
        << "the run ends within twenty simulated minutes";
    CAnalysisFrame* window = dynamic_cast<CAnalysisFrame*>(controller->GetFrame());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(controller->Wizard()->GetStateId(), 3) << "the window shows the finished run";
    const QByteArray finished = SampleFileBytes(path);
    ASSERT_FALSE(finished.isEmpty());
    QTest::mouseClick(window->Bar()->Button(1), Qt::LeftButton);
    Pump();
    ASSERT_EQ(controller->Wizard()->GetStateId(), 1) << "Next > goes to the sample page";
    ASSERT_NO_FATAL_FAILURE(BrowseIntoPort0(*window, path));
    auto* po = Control<QLineEdit>(window->Window()->Outer(), CSelectSamplesPage::kPo);
    ASSERT_NE(po, nullptr);
    TypeOver(po, QStringLiteral("760"));
    const QByteArray before = SampleFileBytes(path);
    ASSERT_FALSE(before.isEmpty());
    const QDateTime written = QFileInfo(path).lastModified();

    for (int decline = 1; decline <= 2; ++decline) {
        SCOPED_TRACE(decline);
        sink->m_asked.clear();
        sink->Script({kAnsNo});
        QTest::mouseClick(window->Bar()->Button(1), Qt::LeftButton);
        Pump();
        EXPECT_TRUE(Told(QStringLiteral("already holds an isotherm"))) << AllTold().toStdString();
        EXPECT_EQ(controller->Wizard()->GetStateId(), 1) << "no run started";
        EXPECT_TRUE(SampleFileBytes(path) == before) << "the sample file was rewritten";
        EXPECT_TRUE(SampleFileBytes(path) == finished) << "the file is no longer the run's";
        EXPECT_EQ(QFileInfo(path).lastModified(), written);
    }
}

// The question whether the new analysis may replace the sample's isotherm, as the program shows
// it: No is its default button, so Enter keeps the isotherm; the file stays as it was.
TEST_F(DeclinedStartTest, TheReplaceQuestionHasNoAsItsDefaultButton) {
    CAnalysisControllerBase* controller = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartController(controller));
    const QString path = WriteAnalysedSample();
    ASSERT_FALSE(path.isEmpty());
    CAnalysisFrame* window = BrowseAndTypePo(*controller, path);
    ASSERT_NE(window, nullptr);
    const QByteArray before = SampleFileBytes(path);
    // The program's own message boxes from here on.
    SetMessageSink(MakeFrameMessageSink(*frame, true));
    bool seen = false;
    QString text;
    OnNextModal(
        [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            seen = true;
            text = box->text();
            ASSERT_NE(box->button(QMessageBox::No), nullptr);
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            QTest::keyClick(box, Qt::Key_Return);
        },
        [&] { QTest::mouseClick(window->Bar()->Button(1), Qt::LeftButton); });
    SetMessageSink(sink);
    ASSERT_TRUE(seen) << "Start asks";
    EXPECT_TRUE(text.contains(QStringLiteral("already holds"))) << text.toStdString();
    EXPECT_EQ(controller->Wizard()->GetStateId(), 1);
    EXPECT_TRUE(SampleFileBytes(path) == before);
}

// The range of the Po field that the status line shows while Po is typed belongs to the sample
// page: once the run has started the line no longer says it.
TEST_F(StartAnalysisProgramTest, TheFieldsRangeHintLeavesTheStatusLineWhenTheRunStarts) {
    CAnalysisControllerBase* controller = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartController(controller));
    CAnalysisFrame* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(BrowseNewSampleIn(*controller, QStringLiteral("HINT.SMP"), window));
    auto* po = Control<QLineEdit>(window->Window()->Outer(), CSelectSamplesPage::kPo);
    ASSERT_NE(po, nullptr);
    TypeOver(po, QStringLiteral("700"));
    ASSERT_TRUE(window->StatusText().contains(QStringLiteral("Enter a value from")))
        << window->StatusText().toStdString();
    sink->Script({kAnsYes});
    QTest::mouseClick(window->Bar()->Button(1), Qt::LeftButton);
    Pump();
    ASSERT_EQ(controller->Wizard()->GetStateId(), 2) << AllTold().toStdString();
    RunUntil([] { return false; }, 5);
    EXPECT_FALSE(window->StatusText().contains(QStringLiteral("Enter a value")))
        << window->StatusText().toStdString();
}

// Po and a bath temperature typed before the sample is chosen give way to the sample's own, as
// the sample's conditions hold them; the status line says so, naming the values now in force.
TEST_F(StartAnalysisProgramTest, TypedValuesThatTheChosenSampleReplacesAreSaidSo) {
    CAnalysisControllerBase* controller = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartController(controller));
    const QString path = WriteNewSample(QStringLiteral("OWNPO.SMP"), [](CGasAdsSample& s) {
        auto* cond = PartOf<CGasAdsAnalysisCond>(s, kSubsetAnalysisConditions);
        if (!cond) return false;
        cond->PoAndT.SetPoValue(700.0);
        return true;
    });
    ASSERT_FALSE(path.isEmpty());
    CAnalysisFrame* window = OpenStartAnalysisWindow(*controller);
    ASSERT_NE(window, nullptr);
    QWidget* outer = window->Window()->Outer();
    auto* po = Control<QLineEdit>(outer, CSelectSamplesPage::kPo);
    auto* bath = Control<QLineEdit>(outer, CSelectSamplesPage::kBath);
    ASSERT_NE(po, nullptr);
    ASSERT_NE(bath, nullptr);
    for (auto [field, text] : {std::pair{po, QStringLiteral("760")}, {bath, QStringLiteral("80")}})
        TypeOver(field, text);
    ASSERT_NO_FATAL_FAILURE(BrowseIntoPort0(*window, path));
    EXPECT_DOUBLE_EQ(po->text().trimmed().remove(QLatin1Char(',')).toDouble(), 700.0);
    const QString said = window->StatusText();
    EXPECT_TRUE(said.contains(QStringLiteral("replace the values typed before")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(po->text().trimmed())) << said.toStdString();
    EXPECT_TRUE(said.contains(bath->text().trimmed() + QStringLiteral(" K"))) << said.toStdString();
    EXPECT_NE(bath->text().trimmed(), QStringLiteral("80.00")) << "the sample's own";
}

// The port row's Edit... opens the sample's own window, where the analyst changes the bath
// temperature that Po is taken from (to one beyond nitrogen's saturation-pressure table, which
// ends at 78.85 K) and closes it: back in the window its rows show the new value, and the start
// takes the sample's bath temperature, never one the rows showed before, and so refuses it,
// naming it.
TEST_F(StartAnalysisProgramTest, TheStartTakesWhatTheSamplesOwnWindowChanged) {
    CAnalysisControllerBase* controller = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartController(controller));
    const QString path = WriteNewSample(QStringLiteral("EDITBATH.SMP"), [](CGasAdsSample& s) {
        auto* cond = PartOf<CGasAdsAnalysisCond>(s, kSubsetAnalysisConditions);
        if (!cond) return false;
        cond->PoAndT.poOption = 7;  // Po from the bath temperature
        cond->PoAndT.temperatureOption = 0;
        cond->PoAndT.bathTemperature.SetValue(77.3);
        return true;
    });
    ASSERT_FALSE(path.isEmpty());
    CAnalysisFrame* window = OpenStartAnalysisWindow(*controller);
    ASSERT_NE(window, nullptr);
    ASSERT_NO_FATAL_FAILURE(BrowseIntoPort0(*window, path));
    auto* bath = Control<QLineEdit>(window->Window()->Outer(), CSelectSamplesPage::kBath);
    ASSERT_NE(bath, nullptr);
    EXPECT_EQ(bath->text().trimmed(), QStringLiteral("77.30"));
    CAnalysisSamplesView* rows = PortRows(*window);
    ASSERT_NE(rows, nullptr);
    auto* edit = Control<QPushButton>(rows->GetWnd(), kCtlPortEdit);
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);
    Pump();
    ASSERT_EQ(frame->OpenContainers().size(), 1u) << "Edit... opens the sample's window";
    // What the window's Po form keeps in the port's sample when it is saved.
    auto sample = controller->Wizard()->Samples().GetSample(0);
    ASSERT_NE(sample, nullptr);
    auto* cond = PartOf<CGasAdsAnalysisCond>(*sample, kSubsetAnalysisConditions);
    ASSERT_NE(cond, nullptr);
    cond->PoAndT.bathTemperature.SetValue(78.9);
    frame->OpenContainers().front()->Close(true);
    Pump();
    // Back in the window, the rows show the sample's new value.
    bath->setFocus(Qt::MouseFocusReason);
    Pump();
    EXPECT_EQ(bath->text().trimmed(), QStringLiteral("78.90")) << "shown when the focus is back";
    // Changed again, and Start pressed with no way back into the window before it (a button's
    // click moves no focus): the start takes the sample's own value all the same.
    cond->PoAndT.bathTemperature.SetValue(79.2);
    sink->m_asked.clear();
    window->Bar()->Button(1)->click();
    Pump();
    EXPECT_TRUE(Told(QStringLiteral("79.20 K"))) << AllTold().toStdString();
    EXPECT_EQ(controller->Wizard()->GetStateId(), 1) << "refused before the run";
    EXPECT_EQ(bath->text().trimmed(), QStringLiteral("79.20"));
    CGasAdsAnalysisCond kept;
    ASSERT_TRUE(ReadSampleConditions(*sample, kept));
    EXPECT_DOUBLE_EQ(kept.PoAndT.bathTemperature.GetValue(), 79.2) << "the analyst's value stays";
}

// A re-run of an analysed sample, its isotherm replaced as the analyst agreed: while it runs the
// window's cancel button is named for what it does, and the live graph shows the new run's
// points, not the six of the isotherm before.
TEST_F(StartAnalysisProgramTest, ARerunsLiveGraphShowsTheNewRunsPoints) {
    CAnalysisControllerBase* controller = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartController(controller));
    const std::vector<double> pressures{0.05, 0.10, 0.15, 0.20, 0.25, 0.30};
    const QString path = WriteSampleWithIsotherm(QStringLiteral("RERUN.SMP"), pressures);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_NO_FATAL_FAILURE(PressStartAnswering(*controller, path, kAnsYes));
    ASSERT_EQ(controller->Wizard()->GetStateId(), 2) << AllTold().toStdString();
    auto* window = dynamic_cast<CAnalysisFrame*>(controller->GetFrame());
    ASSERT_NE(window, nullptr);
    QPushButton* cancelRun = window->Bar()->Button(2);
    EXPECT_EQ(cancelRun->text(), QStringLiteral("Cancel Analysis..."));
    // The whole caption is drawn: the button is wider than its text.
    EXPECT_GT(cancelRun->width(), cancelRun->fontMetrics().horizontalAdvance(cancelRun->text()));
    auto points = [&] {
        auto sample = controller->Wizard()->Samples().GetSample(0);
        CGasAdsCollectedData* cd = sample ? sample->GetCollectedData() : nullptr;
        return cd ? static_cast<int>(cd->GetPointCount()) : -1;
    };
    ASSERT_TRUE(RunUntil([&] { return points() > 0; }, 1200))
        << "the run's first point within two simulated minutes";
    CGasAnalysisStateGraphView* graph = nullptr;
    for (QWidget* w : window->Window()->Outer()->findChildren<QWidget*>())
        if (auto* page = dynamic_cast<CAnalysisLivePage*>(w)) graph = page->Graph();
    ASSERT_NE(graph, nullptr) << "the run's page shows the live graph";
    auto plotted = [graph] {
        const SGraphCurve* curve = graph->Graph().Curve(0);
        const std::vector<double>* x = curve ? graph->Graph().Column(curve->xColumn) : nullptr;
        return x ? static_cast<int>(x->size()) : -1;
    };
    const int first = points();
    ASSERT_LT(first, static_cast<int>(pressures.size())) << "the old points were kept";
    EXPECT_TRUE(RunUntil([&] { return plotted() == points(); }, 100))
        << "the graph shows " << plotted() << " points, the sample holds " << points();
}

// The two answers an analyst may give to a cancel prompt left open past the run's end.
struct SLateAnswerCase {
    const char* name;
    int button;  // the prompt's Yes (1) or No (2)
};
const SLateAnswerCase kLateAnswerCases[] = {{"Yes", 1}, {"No", 2}};

// Unit 1 > Blank Analysis..., Start, then Cancel Analysis...: the prompt ("Cancel the analysis
// on Unit 1?") stays open while the run ends by itself and the window moves to its review. The
// prompt belongs to the run: it closes with it, and an answer given to it after all (Yes or
// No) touches nothing of the run that has gone. The review stays shown.
TEST_F(StartAnalysisProgramTest, ACancelPromptLeftOpenPastTheRunsEndClosesWithTheRun) {
    system = StartWithAnalyzer();
    ASSERT_NE(system, nullptr) << "the demonstration analyzer came up";
    CAnalysisControllerBase* controller = system->Controller(kModeBlank);
    ASSERT_NE(controller, nullptr);
    for (const SLateAnswerCase& c : kLateAnswerCases) {
        SCOPED_TRACE(c.name);
        QAction* blank = UnitCommand(QStringLiteral("Blank Analysis..."));
        ASSERT_NE(blank, nullptr) << "Unit 1 > Blank Analysis...";
        blank->trigger();
        Pump();
        auto* window = dynamic_cast<CAnalysisFrame*>(controller->GetFrame());
        ASSERT_NE(window, nullptr) << "the blank analysis window opens";
        ASSERT_EQ(controller->Wizard()->GetStateId(), 1);
        sink->Script({kAnsYes, kAnsYes, kAnsYes});
        QPushButton* start = window->Bar()->Button(1);
        ASSERT_NE(start, nullptr);
        ASSERT_TRUE(start->isEnabled());
        QTest::mouseClick(start, Qt::LeftButton);
        Pump();
        ASSERT_EQ(controller->Wizard()->GetStateId(), 2) << AllTold().toStdString();

        QTest::mouseClick(window->Bar()->Button(2), Qt::LeftButton);
        Pump();
        CWizardHeader* header = window->AnalysisHeader();
        ASSERT_NE(header, nullptr);
        QPointer<CAnalysisStatePromptDialog> prompt = header->Prompt();
        ASSERT_FALSE(prompt.isNull()) << "Cancel Analysis... opens the prompt";
        ASSERT_TRUE(prompt->isVisible());
        EXPECT_TRUE(prompt->windowTitle().contains(QStringLiteral("Cancel the analysis")))
            << prompt->windowTitle().toStdString();
        QPointer<QPushButton> answer = Control<QPushButton>(prompt, c.button);
        ASSERT_FALSE(answer.isNull());

        ASSERT_TRUE(RunUntil([&] { return controller->Wizard()->GetStateId() == 3; }, 3000))
            << "the run ends by itself within five simulated minutes";
        EXPECT_TRUE(prompt.isNull() || !prompt->isVisible()) << "the prompt outlived its run";
        // The analyst answers all the same, as one whose click was on its way.
        if (answer) QTest::mouseClick(answer, Qt::LeftButton);
        Pump();
        EXPECT_TRUE(prompt.isNull() || !prompt->isVisible());
        EXPECT_EQ(controller->Wizard()->GetStateId(), 3) << "the review stays";
        EXPECT_EQ(controller->GetFrame(), window) << "the window stays open on the review";
        EXPECT_TRUE(window->Window()->Outer()->isVisible());
        EXPECT_EQ(header->Prompt(), nullptr);
        // The review's way on: Next > to the next analysis.
        QTest::mouseClick(window->Bar()->Button(1), Qt::LeftButton);
        Pump();
        ASSERT_EQ(controller->Wizard()->GetStateId(), 1) << "Next > leaves the review";
    }
}

// Unit 1 > Blank Analysis..., Start, then Cancel Analysis...: the prompt asks a question, so it
// is answered Yes or No. No leaves the run as it was; Yes cancels it and says so in a note, as the
// instrument log has it.
TEST_F(StartAnalysisProgramTest, TheCancelQuestionIsAnsweredYesOrNoAndYesSaysWhatItDid) {
    system = StartWithAnalyzer();
    ASSERT_NE(system, nullptr) << "the demonstration analyzer came up";
    CAnalysisControllerBase* controller = system->Controller(kModeBlank);
    ASSERT_NE(controller, nullptr);
    QAction* blank = UnitCommand(QStringLiteral("Blank Analysis..."));
    ASSERT_NE(blank, nullptr) << "Unit 1 > Blank Analysis...";
    blank->trigger();
    Pump();
    auto* window = dynamic_cast<CAnalysisFrame*>(controller->GetFrame());
    ASSERT_NE(window, nullptr) << "the blank analysis window opens";
    sink->Script({kAnsYes, kAnsYes, kAnsYes});
    QTest::mouseClick(window->Bar()->Button(1), Qt::LeftButton);
    Pump();
    ASSERT_EQ(controller->Wizard()->GetStateId(), 2) << AllTold().toStdString();
    CWizardHeader* header = window->AnalysisHeader();
    ASSERT_NE(header, nullptr);
    auto openPrompt = [&]() -> QPointer<CAnalysisStatePromptDialog> {
        QTest::mouseClick(window->Bar()->Button(2), Qt::LeftButton);
        Pump();
        return header->Prompt();
    };
    QPointer<CAnalysisStatePromptDialog> prompt = openPrompt();
    ASSERT_FALSE(prompt.isNull()) << "Cancel Analysis... opens the prompt";
    EXPECT_EQ(prompt->windowTitle(), QStringLiteral("Cancel the analysis on Unit 1?"));
    auto* yes = Control<QPushButton>(prompt, 1);
    auto* no = Control<QPushButton>(prompt, 2);
    ASSERT_NE(yes, nullptr);
    ASSERT_NE(no, nullptr);
    EXPECT_EQ(yes->text().remove('&'), QStringLiteral("Yes"));
    EXPECT_EQ(no->text().remove('&'), QStringLiteral("No"));

    sink->m_asked.clear();
    QTest::mouseClick(no, Qt::LeftButton);
    Pump();
    EXPECT_TRUE(prompt.isNull() || !prompt->isVisible());
    EXPECT_EQ(controller->Wizard()->GetStateId(), 2) << "No leaves the run running";
    EXPECT_FALSE(Told(QStringLiteral("cancelled"))) << AllTold().toStdString();

    prompt = openPrompt();
    ASSERT_FALSE(prompt.isNull());
    QTest::mouseClick(Control<QPushButton>(prompt, 1), Qt::LeftButton);
    Pump();
    EXPECT_TRUE(Told(QStringLiteral("cancelled."))) << AllTold().toStdString();
    EXPECT_TRUE(RunUntil([&] { return controller->Wizard()->GetStateId() == 3; }, 600))
        << "the cancelled run ends";
}

// While a run is open the program registers itself to be started again at the next login: the
// entry names the program file that runs, its home and where it was told to look for its
// analyzers (a program brought back on the default port would not find them), so that the
// restart resumes the run where it was.
TEST_F(StartAnalysisProgramTest, TheRestartRegistrationNamesTheProgramThatRunsAndItsHome) {
    struct SLinkDefaults {
        int port = CInstInit6573::GetLinkPort();
        CCommPhysicalTCP::SDiscoveryTarget discovery = CCommPhysicalTCP::GetDiscoveryTarget();
        ~SLinkDefaults() {
            CInstInit6573::SetLinkPort(port);
            CCommPhysicalTCP::SetDiscoveryTarget(discovery);
        }
    } restoreLinkDefaults;
    CAnalysisControllerBase* controller = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartController(
        controller, {QStringLiteral("--link-port"), QStringLiteral("41040"),
                     QStringLiteral("--discovery"), QStringLiteral("127.0.0.1:41007")}));
    const QString path =
        WriteNewSample(QStringLiteral("REG.SMP"), [](CGasAdsSample&) { return true; });
    ASSERT_NO_FATAL_FAILURE(PressStartAnswering(*controller, path, kAnsYes));
    ASSERT_EQ(controller->Wizard()->GetStateId(), 2) << AllTold().toStdString();
    RunUntil([] { return false; }, 5);
    const QString entry = GetRunOnceEntryPath().ToQString();
    ASSERT_TRUE(entry.startsWith(home.Path())) << "the test's own folders hold the entry";
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << entry.toStdString();
    QString exec;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("Exec=")) exec = QString::fromUtf8(line.mid(5));
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    ASSERT_TRUE(QFileInfo(program).isExecutable());
    EXPECT_EQ(exec, QStringLiteral("\"%1\" \"--home\" \"%2\" \"--link-port\" \"41040\" "
                                   "\"--discovery\" \"127.0.0.1:41007\"")
                        .arg(program, QFileInfo(home.Path()).absoluteFilePath()));
}

// Browse... of an empty file says what File > Open says of it; the port stays empty.
TEST_F(StartAnalysisProgramTest, BrowseOfAnEmptyFileSaysWhyItCannotBeOpened) {
    CAnalysisControllerBase* controller = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartController(controller));
    const QString path = home.File(QStringLiteral("EMPTY.SMP"));
    {
        QFile empty(path);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    CAnalysisFrame* window = OpenStartAnalysisWindow(*controller);
    ASSERT_NE(window, nullptr);
    sink->m_asked.clear();
    ASSERT_NO_FATAL_FAILURE(BrowseIntoPort0(*window, path));
    EXPECT_TRUE(Told(QStringLiteral("is empty: it holds no sample"))) << AllTold().toStdString();
    EXPECT_FALSE(Told(QStringLiteral("could not be created"))) << AllTold().toStdString();
    EXPECT_EQ(controller->Wizard()->Samples().GetSample(0), nullptr);
    EXPECT_EQ(SampleFileBytes(path).size(), 0) << "the file is left as it was";
}

}  // namespace

// The header's buttons keep one order from one run to the next (the actions, the port's
// "Report", then "Live graph"), and "Report" pressed again shows the sample's one window.
TEST_F(StartAnalysisProgramTest, TheHeaderKeepsItsButtonsInOrderFromRunToRun) {
    CAnalysisControllerBase* controller = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartController(controller));
    const QString path =
        WriteSampleWithIsotherm(QStringLiteral("ORDER.SMP"), {0.05, 0.10, 0.15, 0.20});
    ASSERT_FALSE(path.isEmpty());
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_NO_FATAL_FAILURE(PressStartAnswering(*controller, path, kAnsYes));
        ASSERT_EQ(controller->Wizard()->GetStateId(), 2) << AllTold().toStdString();
        auto* window = dynamic_cast<CAnalysisFrame*>(controller->GetFrame());
        ASSERT_NE(window, nullptr);
        CWizardHeader* header = window->AnalysisHeader();
        ASSERT_NE(header, nullptr);
        QPushButton* report = header->PortButton(0);
        QPushButton* live = header->LiveGraphButton();
        ASSERT_TRUE(report && live);
        Pump();
        ASSERT_TRUE(report->isVisible() && live->isVisible());
        EXPECT_EQ(report->text(), QStringLiteral("Report"));
        EXPECT_LT(report->x(), live->x()) << "\"Report\" stands before \"Live graph\"";
        for (int id : {CWizardHeader::kSuspend, CWizardHeader::kResume, CWizardHeader::kSkip}) {
            QPushButton* action = header->ActionButton(id);
            if (action && action->isVisible()) {
                EXPECT_LT(action->x(), report->x()) << id;
            }
        }
        const size_t before = frame->OpenContainers().size();
        for (int press = 0; press < 2; ++press) {
            QTest::mouseClick(report, Qt::LeftButton);
            Pump();
        }
        EXPECT_EQ(frame->OpenContainers().size(), before + 1)
            << "one window of the sample, however often Report is pressed";
        ASSERT_TRUE(RunUntil([&] { return controller->Wizard()->GetStateId() == 3; }, 4000))
            << "the run ends";
        for (CContainer* open : frame->OpenContainers()) {
            open->SetModified(false);
            open->Close(true);
        }
        Pump();
        QTest::mouseClick(window->Bar()->Button(1), Qt::LeftButton);  // Next >
        Pump();
        ASSERT_EQ(controller->Wizard()->GetStateId(), 1);
    }
}
