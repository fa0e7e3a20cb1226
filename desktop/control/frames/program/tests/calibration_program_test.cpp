// The analyzer's calibrations as the user meets them in the program, with the demonstration
// analyzer DEMO1 as unit 1: the Configuration form's calibration rows before and after a
// calibration, the live readings of a running calibration's window, the scale calibration's
// order of steps and its reference read from the analyzer, and the volume calibration's result.
// Each value is checked in mmHg and in kPa (1 mmHg = 0.1333224 kPa).
#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QFile>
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

}  // namespace
