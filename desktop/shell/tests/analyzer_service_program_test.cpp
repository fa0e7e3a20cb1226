// The analyzer's calibration files and service work as the analyst reaches them in the program,
// with the demonstration analyzer as unit 1: Reset Pressure Calibration, Save and Restore
// Calibration (the backup the restore leaves included) and the service commands of its menu.
#include <QAbstractItemView>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include "desktop/control/analysis_controller.h"
#include "desktop/control/calibration/cal_dat.h"
#include "desktop/control/calibration/cal_system.h"
#include "desktop/control/frames/analysis_frame.h"
#include "desktop/control/frames/analyzer_calibrations.h"
#include "desktop/control/frames/wizard_frame.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/surface_area/acceptance_band_report.h"
#include "desktop/sample/sample.h"
#include "desktop/scripts/service/service_controller.h"
#include "desktop/scripts/service_commands.h"
#include "desktop/shell/analyzer_systems.h"
#include "desktop/shell/option_keys.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"
#include "program_fixture.h"

namespace {

class AnalyzerServiceProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        demo = std::make_unique<CDemoAnalyzerHome>(home, UserSettings().ToQString());
    }
    void TearDown() override {
        ClearOptionKey(kOptionServiceMode);
        ProgramTest::TearDown();
        demo.reset();
    }
    // The program with the demonstration analyzer up; the questions and notes go to the sink.
    void StartWithAnalyzer() {
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        SetMessageSink(sink);
        ASSERT_TRUE(RunOnClock(clock, [] { return CAnalyzerStartup::System(0) != nullptr; }))
            << "the demonstration analyzer came up";
        system = CAnalyzerStartup::System(0);
        ASSERT_NE(system->Calibrations(), nullptr);
    }
    // The item of the analyzer's menu with the text (without its '&'), its state brought up to
    // date as the menu opening does.
    QAction* UnitCommand(const QString& text) const {
        for (QAction* top : frame->menuBar()->actions()) {
            if (!top->menu() || QString(top->text()).remove('&') != QLatin1String("Unit 1"))
                continue;
            emit top->menu()->aboutToShow();
            for (QAction* a : top->menu()->actions())
                if (QString(a->text()).remove('&') == text) return a;
        }
        return nullptr;
    }
    // Chooses the item as the analyst does; false (failing the test) when it is missing or
    // greyed.
    bool Choose(const QString& text) {
        QAction* a = UnitCommand(text);
        EXPECT_NE(a, nullptr) << "Unit 1 > " << text.toStdString();
        if (!a) return false;
        EXPECT_TRUE(a->isEnabled()) << "Unit 1 > " << text.toStdString() << " is greyed";
        if (!a->isEnabled()) return false;
        a->trigger();
        Pump();
        return true;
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
    // The texts of the analyzer's calibration log entries.
    QStringList CalibrationLog() const {
        QStringList texts;
        NInstLog::SFilter filter;
        filter.anyCategory = true;
        auto it = system->GetLog()->CreateIterator(filter, 0);
        for (; it && !it->AtEnd(); it->Next()) texts << it->Current().text.ToQString();
        return texts;
    }
    CCalDat& CalData() const { return system->Calibrations()->System().Data(); }
    static QByteArray Bytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    CTimeManualClock clock{1000};
    CTimeScopedClock scoped{clock};
    std::shared_ptr<CScriptedMessageSink> sink = std::make_shared<CScriptedMessageSink>();
    std::unique_ptr<CDemoAnalyzerHome> demo;
    C6573InstrumentSystem* system = nullptr;
};

// Unit 1 > Reset Pressure Calibration, in service mode and answered Yes: the analyzer resets its
// transducers and sends its calibration record back; the program hears it: the note says the
// calibration was reset, the analyzer's log has the entry, and the desktop's calibration file
// holds the reset zero of the sample transducer. Answered No, nothing is sent and nothing
// changes.
TEST_F(AnalyzerServiceProgramTest, ResetPressureCalibrationIsHeardNotedLoggedAndFiled) {
    ASSERT_NO_FATAL_FAILURE(StartWithAnalyzer());
    const QString calFile = CalData().GetFileSpec().GetFullPath().ToQString();
    const QByteArray before = Bytes(calFile);
    ASSERT_FALSE(before.isEmpty()) << calFile.toStdString();
    ASSERT_EQ(CalData().Record().U32(CCalRecord::eSampleOffset), 887000u);
    QAction* reset = UnitCommand(QStringLiteral("Reset Pressure Calibration"));
    ASSERT_NE(reset, nullptr);
    EXPECT_FALSE(reset->isEnabled()) << "service work only";
    SetOptionKey(kOptionServiceMode);

    sink->m_asked.clear();
    sink->Script({kAnsNo});
    ASSERT_TRUE(Choose(QStringLiteral("Reset Pressure Calibration")));
    RunOnClock(
        clock, [] { return false; }, 20);
    EXPECT_TRUE(Told(QStringLiteral("Reset the analyzer's pressure calibration?")))
        << AllTold().toStdString();
    EXPECT_FALSE(Told(QStringLiteral("was reset"))) << AllTold().toStdString();
    EXPECT_TRUE(Bytes(calFile) == before) << "No leaves the calibration as it was";

    sink->m_asked.clear();
    sink->Script({kAnsYes});
    ASSERT_TRUE(Choose(QStringLiteral("Reset Pressure Calibration")));
    ASSERT_TRUE(RunOnClock(
        clock, [&] { return Told(QStringLiteral("was reset")); }, 100))
        << "the note within ten seconds: " << AllTold().toStdString();
    EXPECT_TRUE(Told(QStringLiteral("The pressure calibration of "))) << AllTold().toStdString();
    EXPECT_TRUE(CalibrationLog().contains(QStringLiteral("Pressure calibration reset.")))
        << CalibrationLog().join(QStringLiteral(" | ")).toStdString();
    // The analyzer's reset values: the transducers' zeros at 0, their scales nominal.
    const CCalRecord& record = CalData().Record();
    EXPECT_EQ(record.U32(CCalRecord::eSampleOffset), 0u);
    EXPECT_FLOAT_EQ(record.F32(CCalRecord::eSampleScale), 0.0001252f);
    EXPECT_EQ(record.U32(CCalRecord::ePoOffset), 0u);
    const QByteArray after = Bytes(calFile);
    EXPECT_FALSE(after == before) << "the calibration file takes the reset record";
    EXPECT_TRUE(after.contains(
        QByteArray(reinterpret_cast<const char*>(record.Bytes().data()), CCalRecord::kSize)))
        << "the file holds the record as the analyzer sent it";
}

}  // namespace
