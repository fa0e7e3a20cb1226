// The analyzer's calibrations as the user meets them in the program, with the demonstration
// analyzer DEMO1 as unit 1: the Configuration form's calibration rows before and after a
// calibration, the live readings of a running calibration's window, the scale calibration's
// order of steps and its reference read from the analyzer, and the volume calibration's result.
// Each value is checked in mmHg and in kPa (1 mmHg = 0.1333224 kPa).
#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <cstring>

#include "desktop/control/calibration/cal_wizards.h"
#include "desktop/control/frames/analyzer_calibrations.h"
#include "desktop/control/frames/cal_frame.h"
#include "desktop/core/base_units.h"
#include "desktop/core/units.h"
#include "desktop/instrument/demo_physical.h"
#include "desktop/instrument/status_sinks.h"
#include "desktop/shell/analyzer_systems.h"
#include "desktop/shell/option_keys.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/windows.h"
#include "platform/desktop/wnd.h"
#include "program_fixture.h"

namespace {

constexpr int16_t kMmHg = 34, kKPa = 32;

struct SUnitCase {
    const char* name;
    int16_t unit;
};
const SUnitCase kUnits[] = {{"mmHg", kMmHg}, {"kPa", kKPa}};

class CalibrationProgramTest : public ProgramTest {
protected:
    void TearDown() override {
        ClearOptionKey(kOptionServiceMode);
        CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), kMmHg);
        ProgramTest::TearDown();
        demo.reset();
    }
    // The program with DEMO1 up and its calibrations assembled.
    void StartWithAnalyzer() {
        demo = std::make_unique<CDemoAnalyzerHome>(home, UserSettings().ToQString());
        StartProgram();
        ASSERT_TRUE(RunOnClock(clock, [] {
            C6573InstrumentSystem* s = CAnalyzerStartup::System(0);
            return s && s->Calibrations();
        })) << "the demonstration analyzer came up";
        system = CAnalyzerStartup::System(0);
        analyzer = dynamic_cast<CDemoPhysical6573*>(system->Init().GetPhysical());
        ASSERT_NE(analyzer, nullptr);
    }
    void Run(int steps) {
        RunOnClock(
            clock, [] { return false; }, steps);
    }
    bool RunUntil(const std::function<bool()>& done, int steps = 300) {
        return RunOnClock(clock, done, steps);
    }
    // The item of the analyzer's menu with the text (without its '&').
    QAction* UnitCommand(const QString& text) const {
        return MenuItem(QStringLiteral("Unit 1"), text);
    }
    // Opens a calibration's window from the analyzer's menu.
    CCalFrame* OpenCalibration(const QString& command, CAnalyzerCalibrations::ECalibration which) {
        QAction* action = UnitCommand(command);
        EXPECT_NE(action, nullptr) << command.toStdString();
        if (!action) return nullptr;
        EXPECT_TRUE(action->isEnabled()) << command.toStdString();
        action->trigger();
        Pump();
        auto* window =
            dynamic_cast<CCalFrame*>(system->Calibrations()->Controller(which)->GetFrame());
        EXPECT_NE(window, nullptr) << command.toStdString() << " opens its window";
        return window;
    }
    CCalWizardBase& Machine(CAnalyzerCalibrations::ECalibration which) const {
        return system->Calibrations()->Controller(which)->Wizard()->Machine();
    }
    static QString Text(CCalFrame* window, int id) {
        CCalPage* page = window ? window->Page() : nullptr;
        auto* label = page ? qobject_cast<QLabel*>(FindControl(page, id)) : nullptr;
        return label ? label->text() : QStringLiteral("(no control %1)").arg(id);
    }
    static void Next(CCalFrame* window) {
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->Bar(), nullptr);
        QPushButton* next = window->Bar()->Button(0);
        ASSERT_TRUE(next->isEnabled());
        QTest::mouseClick(next, Qt::LeftButton);
        Pump();
    }
    // The texts of the Configuration form's controls, read while Unit 1 > Configuration... is
    // open; the form is cancelled.
    std::map<int, QString> ConfigurationTexts(const std::vector<int>& ids) {
        std::map<int, QString> texts;
        bool seen = false;
        // The form is known by its volume correction field (control 130).
        OnNextWindow([](QWidget* w) { return HoldsControl(w, 130); },
                     [&](QWidget* form) {
                         seen = true;
                         for (int id : ids) {
                             QWidget* c = FindControl(form, id);
                             texts[id] = !c              ? QStringLiteral("(missing)")
                                         : c->isHidden() ? QStringLiteral("(hidden)")
                                                         : GetWindowText(c);
                         }
                         if (auto* cancel = qobject_cast<QAbstractButton*>(FindControl(form, 2)))
                             cancel->click();
                         else if (auto* dialog = qobject_cast<QDialog*>(form))
                             dialog->reject();
                     },
                     [&] {
                         QAction* configure = UnitCommand(QStringLiteral("Configuration..."));
                         ASSERT_NE(configure, nullptr);
                         configure->trigger();
                     });
        EXPECT_TRUE(seen) << "Unit 1 > Configuration... opens the form";
        return texts;
    }

    // Every text the window draws (its page's labels and fields, its buttons): none is a text
    // number the tables lack, and every shown button has its caption.
    static void ExpectOwnTexts(CCalFrame* window, const char* step) {
        SCOPED_TRACE(step);
        ASSERT_NE(window, nullptr);
        for (QLabel* l : window->Page()->findChildren<QLabel*>())
            EXPECT_FALSE(l->text().contains(QStringLiteral("[text"))) << l->text().toStdString();
        for (int i = 0; i < 4; ++i) {
            QPushButton* b = window->Bar()->Button(i);
            if (b->isHidden()) continue;
            EXPECT_FALSE(b->text().isEmpty()) << "button " << i << " has no caption";
            EXPECT_FALSE(b->text().contains(QStringLiteral("[text"))) << b->text().toStdString();
        }
    }
    static QString Monitor(CCalFrame* window) { return Text(window, CCalPage::kMonitor); }
    // The demonstration analyzer's operation status and the code of its status text.
    void SetAnalyzerStatus(uint32_t status, uint16_t code) {
        analyzer->OperEnd().state.SetU32At(8, status);
        char* c = analyzer->OperEnd().state.data() + 38;
        c[0] = static_cast<char>(code & 0xFF);
        c[1] = static_cast<char>(code >> 8);
    }
    std::string Told() const {
        std::string all;
        for (const auto& a : m_sink->m_asked) all += a.text.ToUtf8() + "\n";
        return all;
    }

    CTimeManualClock clock{1000};
    CTimeScopedClock scoped{clock};
    std::unique_ptr<CDemoAnalyzerHome> demo;
    C6573InstrumentSystem* system = nullptr;
    CDemoPhysical6573* analyzer = nullptr;
};

// Before any calibration every date reads "UNCALIBRATED" and no value is given. The simulated
// analyzer's dosing servo reads 48 mmHg at its low point and 750 mmHg at its high point: after
// its calibration the form dates it and gives both in the chosen unit (6.399 and 99.992 kPa).
TEST_F(CalibrationProgramTest, TheConfigurationFormShowsTheCalibrationRowsBeforeAndAfterOne) {
    ASSERT_NO_FATAL_FAILURE(StartWithAnalyzer());
    const std::vector<int> dates = {132, 133, 138, 139, 136, 151, 156, 154, 143, 145};
    const std::vector<int> values = {134, 135, 140, 141, 137, 152, 153, 155, 147, 149};
    std::vector<int> all = dates;
    all.insert(all.end(), values.begin(), values.end());
    auto before = ConfigurationTexts(all);
    for (int id : dates) EXPECT_EQ(before[id], QStringLiteral("UNCALIBRATED")) << id;
    for (int id : values) EXPECT_EQ(before[id], QString()) << id;

    CComInitTypes::SCalibration& record = analyzer->InitEnd().calibration;
    float low = 48.0f, high = 750.0f;
    std::memcpy(record.data() + CCalRecord::eServoLowActual, &low, 4);
    std::memcpy(record.data() + CCalRecord::eServoHighActual, &high, 4);
    CCalFrame* window = OpenCalibration(QStringLiteral("Dosing Servo Calibration..."),
                                        CAnalyzerCalibrations::eDosingServo);
    ASSERT_NO_FATAL_FAILURE(Next(window));
    ASSERT_TRUE(RunUntil([&] { return !Machine(CAnalyzerCalibrations::eDosingServo).IsOpen(); }))
        << "the calibration ran to its end";

    struct SCase {
        int16_t unit;
        const char* low;
        const char* high;
    };
    for (const SCase& c :
         {SCase{kMmHg, "48.00 mmHg", "750.00 mmHg"}, SCase{kKPa, "6.399 kPa", "99.992 kPa"}}) {
        CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), c.unit);
        auto after = ConfigurationTexts(all);
        EXPECT_NE(after[151], QStringLiteral("UNCALIBRATED"));
        EXPECT_EQ(after[156], after[151]) << "both servo rows carry the servo's date";
        EXPECT_TRUE(after[151].contains(QString::number(QDate::currentDate().year())))
            << after[151].toStdString();
        EXPECT_EQ(after[152], QString::fromUtf8(c.low));
        EXPECT_EQ(after[153], QString::fromUtf8(c.high));
        for (int id : {132, 133, 138, 139, 136, 154, 143, 145})
            EXPECT_EQ(after[id], QStringLiteral("UNCALIBRATED")) << id;
    }
}

// While the zero calibration runs, its window shows the sample and Po pressures, the port
// differential pressure and the quantity adsorbed the module reads, and follows them: the
// simulated sample pressure goes from 755.10 to 123.45 mmHg (16.459 kPa) and the window with it.
TEST_F(CalibrationProgramTest, ARunningZeroCalibrationShowsTheModulesReadingsAsTheyChange) {
    ASSERT_NO_FATAL_FAILURE(StartWithAnalyzer());
    struct SCase {
        int16_t unit;
        const char* sample;
        const char* po;
        const char* portDiff;
        const char* changed;
    };
    const SCase cases[] = {
        {kMmHg, "755.10 mmHg", "812.22 mmHg", "-5.1 mmHg", "123.45 mmHg"},
        {kKPa, "100.672 kPa", "108.287 kPa", "-0.68 kPa", "16.459 kPa"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.sample);
        CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), c.unit);
        CComManualTypes::SFullHardwareState& module = analyzer->ManualEnd().state;
        float sample = 755.1f;
        std::memcpy(module.data() + CManualStatusSource::kSamplePressure, &sample, 4);
        CCalFrame* window = OpenCalibration(QStringLiteral("Zero Transducers..."),
                                            CAnalyzerCalibrations::eZeroTransducer);
        ASSERT_NO_FATAL_FAILURE(Next(window));
        // The simulated analyzer goes on zeroing until the test lets it finish.
        Run(2);
        analyzer->OperEnd().kind = 99;
        Run(5);
        ASSERT_EQ(Machine(CAnalyzerCalibrations::eZeroTransducer).State(),
                  CCalExtendedWizard::eRunning);
        EXPECT_EQ(Text(window, CCalPage::kSamplePressure), QString::fromUtf8(c.sample));
        EXPECT_EQ(Text(window, CCalPage::kPoPressure), QString::fromUtf8(c.po));
        EXPECT_EQ(Text(window, CCalPage::kPortDifferential), QString::fromUtf8(c.portDiff));
        // 1000 cm3 STP, three decimals (the locale may group the thousands).
        EXPECT_TRUE(Text(window, CCalPage::kQuantityAdsorbed).contains("000.000 "))
            << Text(window, CCalPage::kQuantityAdsorbed).toStdString();
        EXPECT_EQ(Text(window, CCalPage::kSamplePressureCaption),
                  QStringLiteral("Sample pressure:"));

        sample = 123.45f;
        std::memcpy(module.data() + CManualStatusSource::kSamplePressure, &sample, 4);
        Run(5);
        EXPECT_EQ(Text(window, CCalPage::kSamplePressure), QString::fromUtf8(c.changed));

        // Cancelled, confirmed: the analyzer stops and the window closes.
        m_sink->Script({kAnsYes});
        QTest::mouseClick(window->Bar()->Button(3), Qt::LeftButton);
        Pump();
        ASSERT_TRUE(
            RunUntil([&] { return !Machine(CAnalyzerCalibrations::eZeroTransducer).IsOpen(); }));
        Pump();
    }
}

// The scale calibration: the transducers are chosen on its first page, before any valve is
// opened; only a chosen Po transducer has its valves opened (7, then 6 with its pair). The
// reference page reads the analyzer's reference pressure (754.12 mmHg, 100.541 kPa) into its
// field, and the calibration goes to the analyzer with it and the choice.
TEST_F(CalibrationProgramTest, TheScaleCalibrationAsksForTheTransducersBeforeAnyValveOpens) {
    ASSERT_NO_FATAL_FAILURE(StartWithAnalyzer());
    ASSERT_TRUE(SetOptionKey(kOptionServiceMode));
    struct SCase {
        int16_t unit;
        bool po;
        const char* reference;
    };
    for (const SCase& c : {SCase{kMmHg, false, "754.12"}, SCase{kKPa, true, "100.541"}}) {
        SCOPED_TRACE(c.reference);
        CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), c.unit);
        CComManualDemo& manual = analyzer->ManualEnd();
        for (unsigned v = 0; v < CComManualDemo::kValves; ++v) manual.state.SetU32At(76 + 4 * v, 0);
        CCalFrame* window = OpenCalibration(QStringLiteral("Scale Pressure Transducers..."),
                                            CAnalyzerCalibrations::eScalePressure);
        ASSERT_NE(window, nullptr);
        auto& scale =
            dynamic_cast<CCalScalePressureWizard&>(Machine(CAnalyzerCalibrations::eScalePressure));
        ASSERT_EQ(scale.State(), CCalScalePressureWizard::eChoice);
        auto* sampleBox =
            qobject_cast<QCheckBox*>(FindControl(window->Page(), CCalPage::kSampleFlag));
        auto* poBox = qobject_cast<QCheckBox*>(FindControl(window->Page(), CCalPage::kPoFlag));
        ASSERT_NE(sampleBox, nullptr) << "the first page offers the transducers";
        ASSERT_NE(poBox, nullptr);
        EXPECT_TRUE(sampleBox->isChecked());
        EXPECT_TRUE(poBox->isChecked());
        Run(3);
        for (unsigned v = 0; v < CComManualDemo::kValves; ++v)
            EXPECT_EQ(manual.Valve(v), 0u) << "valve " << v << " before the choice";
        if (!c.po) poBox->click();
        ASSERT_NO_FATAL_FAILURE(Next(window));
        Run(3);
        EXPECT_EQ(manual.Valve(7), c.po ? 1u : 0u);
        EXPECT_EQ(manual.Valve(6), c.po ? 1u : 0u);
        ASSERT_EQ(scale.State(), CCalScalePressureWizard::eReference);

        auto* read =
            qobject_cast<QPushButton*>(FindControl(window->Page(), CCalPage::kReadReference));
        ASSERT_NE(read, nullptr) << "the reference page reads the analyzer's pressure";
        QTest::mouseClick(read, Qt::LeftButton);
        Run(3);
        auto* field = qobject_cast<QLineEdit*>(FindControl(window->Page(), CCalPage::kReference));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), QString::fromUtf8(c.reference));
        EXPECT_NEAR(scale.ReferencePressure(), 754.12, 1e-9);

        ASSERT_NO_FATAL_FAILURE(Next(window));
        EXPECT_EQ(scale.State(), CCalScalePressureWizard::eRunning);
        EXPECT_EQ(scale.PoFlag(), c.po ? 1 : 0);
        // The running page shows the module's sample pressure (755.10 mmHg, 100.672 kPa).
        Run(2);
        const QString sample =
            c.unit == kMmHg ? QStringLiteral("755.10 mmHg") : QStringLiteral("100.672 kPa");
        if (scale.State() == CCalScalePressureWizard::eRunning) {
            EXPECT_EQ(Text(window, CCalPage::kScaleSample), sample);
        }
        ASSERT_TRUE(RunUntil([&] { return scale.State() == CCalScalePressureWizard::eResult; }));
        EXPECT_EQ(Text(window, CCalPage::kScaleSample), sample) << "the last pressure read";
        QTest::mouseClick(window->Bar()->Button(3), Qt::LeftButton);
        Pump();
        ASSERT_TRUE(RunUntil([&] { return !scale.IsOpen(); }));
        Pump();
    }
}

// The volume calibration's result gives the old and the new adsorption scale as percentages of
// nominal (the record's 32.5 is 100.00% of Nominal); the demonstration analyzer has no tall
// elevator, so no desorption branch is named. Its module reads the reference volume through a
// factor 0.4% above nominal (32.63 by hand: 32.5 x 1.004), so the fitted scale is 100.40% of
// Nominal, not the near-zero slope of a reply whose reference volumes barely differ.
TEST_F(CalibrationProgramTest, TheVolumeResultIsInPercentOfNominalWithoutADesorptionBranch) {
    ASSERT_NO_FATAL_FAILURE(StartWithAnalyzer());
    ASSERT_TRUE(SetOptionKey(kOptionServiceMode));
    CCalFrame* window =
        OpenCalibration(QStringLiteral("Volume Calibration..."), CAnalyzerCalibrations::eVolume);
    ASSERT_NO_FATAL_FAILURE(Next(window));
    auto& volume = dynamic_cast<CCalVolumeWizard&>(Machine(CAnalyzerCalibrations::eVolume));
    ASSERT_TRUE(RunUntil([&] { return volume.State() == CCalVolumeWizard::eResult; }));
    EXPECT_EQ(Text(window, CCalPage::kAdsorptionPercent), QStringLiteral("100.00% of Nominal"));
    EXPECT_EQ(Text(window, CCalPage::kNewAdsorptionPercent), QStringLiteral("100.40% of Nominal"));
    EXPECT_NEAR(volume.NewAdsorptionScale(), 32.63, 0.005);
    EXPECT_NEAR(volume.NewDesorptionScale(), 32.63, 0.005) << "without a branch of its own";
    EXPECT_EQ(FindControl(window->Page(), CCalPage::kDesorptionPercent), nullptr);
    EXPECT_EQ(FindControl(window->Page(), CCalPage::kNewDesorptionPercent), nullptr);
    // Rejected: the stored record goes back and the window closes.
    QTest::mouseClick(window->Bar()->Button(3), Qt::LeftButton);
    Pump();
    EXPECT_FALSE(volume.IsOpen());
}

// A zero calibration and then a volume calibration, each to its end, as an analyst in service
// mode meets them: a window opens with nothing of what ran before it (the analyzer's last line
// was its analysis's "Finishing the analysis"); the zero's two questions come with their texts
// and captions ("Vacuum level reached" and Continue; the reference question with Yes and No);
// the volume window opened next shows none of the zero's lines; no window, button or question
// shows a text number the program lacks.
TEST_F(CalibrationProgramTest, AZeroAndThenAVolumeCalibrationEachShowTheirOwnTexts) {
    ASSERT_NO_FATAL_FAILURE(StartWithAnalyzer());
    ASSERT_TRUE(SetOptionKey(kOptionServiceMode));
    SetAnalyzerStatus(0, 14);
    Run(3);
    CCalFrame* zero = OpenCalibration(QStringLiteral("Zero Transducers..."),
                                      CAnalyzerCalibrations::eZeroTransducer);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(Monitor(zero), QString()) << "no line of the analysis before";
    ExpectOwnTexts(zero, "zero, ready");
    ASSERT_NO_FATAL_FAILURE(Next(zero));
    // The analyzer holds the zero running and asks its questions.
    Run(2);
    analyzer->OperEnd().kind = 99;
    auto& machine =
        dynamic_cast<CCalExtendedWizard&>(Machine(CAnalyzerCalibrations::eZeroTransducer));
    SetAnalyzerStatus(1, CalStatusCode::kConfirmVacuum);
    ASSERT_TRUE(RunUntil([&] { return machine.ConfirmationPending(); }));
    Pump();
    EXPECT_EQ(Monitor(zero), QStringLiteral("Vacuum level reached"));
    EXPECT_EQ(zero->Bar()->Button(0)->text(), QStringLiteral("Continue"));
    ExpectOwnTexts(zero, "zero, vacuum reached");
    ASSERT_NO_FATAL_FAILURE(Next(zero));
    SetAnalyzerStatus(1, CalStatusCode::kSaveAsReference);
    ASSERT_TRUE(RunUntil([&] { return machine.SaveQuestionPending(); }));
    Pump();
    EXPECT_TRUE(Monitor(zero).endsWith('?')) << "the question: " << Monitor(zero).toStdString();
    EXPECT_EQ(zero->Bar()->Button(0)->text(), QStringLiteral("Yes"));
    EXPECT_EQ(zero->Bar()->Button(1)->text(), QStringLiteral("No"));
    ExpectOwnTexts(zero, "zero, reference question");
    QTest::mouseClick(zero->Bar()->Button(1), Qt::LeftButton);
    Pump();
    SetAnalyzerStatus(2, 14);
    ASSERT_TRUE(RunUntil([&] { return !machine.IsOpen(); })) << "the zero ran to its end";
    Pump();

    CCalFrame* volume =
        OpenCalibration(QStringLiteral("Volume Calibration..."), CAnalyzerCalibrations::eVolume);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(Monitor(volume), QString()) << "none of the zero's lines";
    ExpectOwnTexts(volume, "volume, inputs");
    ASSERT_NO_FATAL_FAILURE(Next(volume));
    auto& v = dynamic_cast<CCalVolumeWizard&>(Machine(CAnalyzerCalibrations::eVolume));
    ASSERT_TRUE(RunUntil([&] { return v.State() == CCalVolumeWizard::eResult; }));
    Pump();
    ExpectOwnTexts(volume, "volume, result");
    // Accepted: the analyzer's new record is fetched and the window ends.
    QTest::mouseClick(volume->Bar()->Button(0), Qt::LeftButton);
    Pump();
    EXPECT_FALSE(v.IsOpen());
    EXPECT_EQ(Told().find("[text"), std::string::npos) << Told();
}

// The volume calibration's inputs: the reference volume (cm3) and the evacuation time
// (minutes) that the analyzer evacuates for before it doses. Letters are not taken, a number
// wider than the field is cut at its width, and a value outside its range names the range and
// keeps Start greyed; the evacuation time typed is the one the analyzer gets.
TEST_F(CalibrationProgramTest, TheVolumeInputsAreTheReferenceVolumeAndTheEvacuationTime) {
    ASSERT_NO_FATAL_FAILURE(StartWithAnalyzer());
    ASSERT_TRUE(SetOptionKey(kOptionServiceMode));
    CCalFrame* window =
        OpenCalibration(QStringLiteral("Volume Calibration..."), CAnalyzerCalibrations::eVolume);
    ASSERT_NE(window, nullptr);
    auto* volumeField =
        qobject_cast<QLineEdit*>(FindControl(window->Page(), CCalPage::kFirstInput));
    auto* timeField = qobject_cast<QLineEdit*>(FindControl(window->Page(), CCalPage::kSecondInput));
    ASSERT_NE(volumeField, nullptr);
    ASSERT_NE(timeField, nullptr);
    QFormLayout* form = window->Page()->findChild<QFormLayout*>();
    ASSERT_NE(form, nullptr);
    const auto label = [form](QWidget* field) {
        auto* l = qobject_cast<QLabel*>(form->labelForField(field));
        return l ? l->text() : QString();
    };
    EXPECT_EQ(label(volumeField), QStringLiteral("Reference volume (cm3)"));
    EXPECT_EQ(label(timeField), QStringLiteral("Evacuation time (min)"));
    EXPECT_EQ(timeField->text(), QStringLiteral("30.0"));
    QPushButton* start = window->Bar()->Button(0);

    struct SCase {
        QLineEdit* field;
        const char* typed;
        const char* kept;
        const char* range;  // the range named, empty when the value is taken
    };
    const SCase cases[] = {
        {volumeField, "abc", "", "1.00 to 999.99"},
        {volumeField, "99999", "999", ""},
        {volumeField, "0.5", "0.5", "1.00 to 999.99"},
        {volumeField, "50", "50", ""},
        {timeField, "x5", "5", ""},
        {timeField, "1000", "100", ""},
        {timeField, "", "", "0.0 to 999.0"},
        {timeField, "5", "5", ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typed);
        c.field->selectAll();
        QTest::keyClick(c.field, Qt::Key_Backspace);
        QTest::keyClicks(c.field, QString::fromUtf8(c.typed));
        Pump();
        EXPECT_EQ(c.field->text(), QString::fromUtf8(c.kept));
        const QString error = Text(window, CCalPage::kInputError);
        if (*c.range) {
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.range))) << error.toStdString();
            EXPECT_FALSE(start->isEnabled());
        } else {
            EXPECT_EQ(error, QString());
            EXPECT_TRUE(start->isEnabled());
        }
    }
    ASSERT_NO_FATAL_FAILURE(Next(window));
    Run(2);
    EXPECT_FLOAT_EQ(analyzer->OperEnd().evacuationMin, 5.0f) << "5 minutes, as typed";
    auto& v = dynamic_cast<CCalVolumeWizard&>(Machine(CAnalyzerCalibrations::eVolume));
    ASSERT_TRUE(RunUntil([&] { return v.State() == CCalVolumeWizard::eResult; }));
    QTest::mouseClick(window->Bar()->Button(3), Qt::LeftButton);
    Pump();
    EXPECT_FALSE(v.IsOpen());
}

// A volume calibration the analyzer never takes up (it stays idle): Finish asks whether to end
// it, in words, and Yes ends it and closes the window; nothing is left running, so File > Exit
// does not say that an analysis runs.
TEST_F(CalibrationProgramTest, FinishEndsAVolumeCalibrationTheAnalyzerNeverStarted) {
    ASSERT_NO_FATAL_FAILURE(StartWithAnalyzer());
    ASSERT_TRUE(SetOptionKey(kOptionServiceMode));
    CCalFrame* window =
        OpenCalibration(QStringLiteral("Volume Calibration..."), CAnalyzerCalibrations::eVolume);
    ASSERT_NE(window, nullptr);
    auto& v = dynamic_cast<CCalVolumeWizard&>(Machine(CAnalyzerCalibrations::eVolume));
    ASSERT_NO_FATAL_FAILURE(Next(window));
    // The analyzer lost the start: it reports no operation.
    analyzer->OperEnd().kind = 99;
    SetAnalyzerStatus(0, 0);
    Run(5);
    ASSERT_EQ(v.State(), CCalVolumeWizard::eRunning);
    m_sink->Script({kAnsYes});
    QTest::mouseClick(window->Bar()->Button(3), Qt::LeftButton);
    Pump();
    ASSERT_FALSE(m_sink->m_asked.empty());
    EXPECT_TRUE(
        m_sink->m_asked.back().text.ToQString().startsWith(QStringLiteral("End the volume")))
        << Told();
    ASSERT_TRUE(RunUntil([&] { return !v.IsOpen(); })) << "Finish ended the calibration";
    Pump();
    EXPECT_EQ(system->Calibrations()->Controller(CAnalyzerCalibrations::eVolume)->GetFrame(),
              nullptr)
        << "its window closed";
    EXPECT_FALSE(system->Calibrations()->System().Host().IsRunOnceHeld())
        << "nothing is left for a restart";
}

// A volume calibration the analyzer ends without a result (it failed), with no cancel from the
// user: the window closes, and a note says that the calibration gave no result, naming the
// analyzer, instead of the window vanishing without a word.
TEST_F(CalibrationProgramTest, AVolumeCalibrationTheAnalyzerEndsWithoutAResultIsNoted) {
    ASSERT_NO_FATAL_FAILURE(StartWithAnalyzer());
    ASSERT_TRUE(SetOptionKey(kOptionServiceMode));
    CCalFrame* window =
        OpenCalibration(QStringLiteral("Volume Calibration..."), CAnalyzerCalibrations::eVolume);
    ASSERT_NE(window, nullptr);
    auto& v = dynamic_cast<CCalVolumeWizard&>(Machine(CAnalyzerCalibrations::eVolume));
    ASSERT_NO_FATAL_FAILURE(Next(window));
    analyzer->OperEnd().kind = 99;
    SetAnalyzerStatus(1, 0);
    Run(3);
    m_sink->m_asked.clear();
    SetAnalyzerStatus(3, 0);
    ASSERT_TRUE(RunUntil([&] { return !v.IsOpen(); })) << "the window closes";
    Pump();
    ASSERT_EQ(m_sink->m_asked.size(), 1u) << Told();
    EXPECT_NE(Told().find("The volume calibration of Unit 1"), std::string::npos) << Told();
    EXPECT_NE(Told().find("ended without a result"), std::string::npos) << Told();
}

}  // namespace
