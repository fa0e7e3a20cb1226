// The analyzer's calibration files and service work as the analyst reaches them in the program,
// with the demonstration analyzer as unit 1: Reset Pressure Calibration, Save and Restore
// Calibration (the backup the restore leaves included) and the service commands of its menu.
#include <QAbstractItemView>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <optional>
#include <string>

#include "desktop/control/analysis_controller.h"
#include "desktop/control/calibration/cal_dat.h"
#include "desktop/control/calibration/cal_system.h"
#include "desktop/control/frames/analysis_frame.h"
#include "desktop/control/frames/analyzer_calibrations.h"
#include "desktop/control/frames/wizard_frame.h"
#include "desktop/core/profile.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/records/file_attr.h"
#include "desktop/records/subset_file.h"
#include "desktop/report/report_options.h"
#include "desktop/reporttypes/surface_area/acceptance_band_report.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_log.h"
// The service-test documents name parameters after a word Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include "desktop/scripts/sample/scr_analysis_cond.h"
#include "desktop/scripts/sample/scr_sample.h"
#include "desktop/scripts/sample/scr_sample_editors.h"
#pragma pop_macro("signals")
#include "desktop/scripts/scr_anl_script.h"
#include "desktop/scripts/service/service_controller.h"
#include "desktop/scripts/service/service_wizard.h"
#include "desktop/scripts/service_commands.h"
#include "desktop/scripts/steps/scr_anl_script_subedit.h"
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
    // The item of the analyzer's menu with the text (without its '&').
    QAction* UnitCommand(const QString& text) const {
        return MenuItem(QStringLiteral("Unit 1"), text);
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

// Save Calibration... keeps the calibration in a file; Restore Calibration... from it keeps the
// calibration in use as "<serial>LAST" first, and that backup restores in its turn: the
// analyst's record comes back, without a file error. The file dialog of the restore lists the
// backup beside the ".CAL" files.
TEST_F(AnalyzerServiceProgramTest, TheBackupThatARestoreLeavesRestoresInItsTurn) {
    ASSERT_NO_FATAL_FAILURE(StartWithAnalyzer());
    const QString hardware = home.File(QStringLiteral("Hardware"));
    const QString saved = hardware + QStringLiteral("/SAVED.CAL");
    const QString backup = hardware + QStringLiteral("/DEMO1LAST");
    CFrameInstrumentHost& host = App().Analyzers()->Host();
    host.chooseFile = [&saved](int, const std::string&, const std::string&) {
        return saved.toStdString();
    };
    ASSERT_TRUE(Choose(QStringLiteral("Save Calibration...")));
    ASSERT_TRUE(QFile::exists(saved));
    const uint32_t original = CalData().Record().U32(CCalRecord::eSampleOffset);
    // The analyst's calibration differs from the saved one.
    CalData().Record().SetU32(CCalRecord::eSampleOffset, 123456);
    ASSERT_TRUE(CalData().Save());

    sink->Script({kAnsYes});
    ASSERT_TRUE(Choose(QStringLiteral("Restore Calibration...")));
    ASSERT_TRUE(QFile::exists(backup)) << "the restore kept the calibration in use";
    EXPECT_EQ(CalData().Record().U32(CCalRecord::eSampleOffset), original);

    // The backup, chosen in the program's own file dialog.
    host.chooseFile = nullptr;
    sink->m_asked.clear();
    sink->Script({kAnsYes});
    bool listed = false;
    bool typed = false;
    OnNextWindow([](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
                 [&](QWidget* w) {
                     auto* dialog = qobject_cast<QFileDialog*>(w);
                     auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
                     // The folder is read in the background: a bounded wait for its entries.
                     for (int i = 0; i < 250 && !listed && view; ++i) {
                         QTest::qWait(20);
                         QAbstractItemModel* model = view->model();
                         const QModelIndex root = view->rootIndex();
                         for (int r = 0; r < model->rowCount(root); ++r)
                             listed = listed || model->index(r, 0, root).data().toString() ==
                                                    QLatin1String("DEMO1LAST");
                     }
                     typed = TypeInFileDialog(dialog, QStringLiteral("DEMO1LAST"));
                 },
                 [&] { ASSERT_TRUE(Choose(QStringLiteral("Restore Calibration..."))); });
    EXPECT_TRUE(listed) << "the dialog lists the backup";
    ASSERT_TRUE(typed);
    Pump();
    EXPECT_FALSE(Told(QStringLiteral("File error"))) << AllTold().toStdString();
    EXPECT_EQ(CalData().Record().U32(CCalRecord::eSampleOffset), 123456u)
        << AllTold().toStdString();
    EXPECT_TRUE(Told(QStringLiteral("DEMO1LAST")))
        << "the note names the restored file: " << AllTold().toStdString();
}

// Save Calibration... with a name typed without an extension ("BACKUP1"; the dialog proposes
// "<serial>-<date>.CAL" and offers the type *.CAL) saves "BACKUP1.CAL", which Restore
// Calibration... lists; the save says so in one note.
TEST_F(AnalyzerServiceProgramTest, ACalibrationSavedWithoutAnExtensionIsListedByTheRestore) {
    ASSERT_NO_FATAL_FAILURE(StartWithAnalyzer());
    const QString hardware = home.File(QStringLiteral("Hardware"));
    CFrameInstrumentHost& host = App().Analyzers()->Host();
    host.chooseFile = [&hardware](int, const std::string&, const std::string&) {
        return (hardware + QStringLiteral("/BACKUP1")).toStdString();
    };
    sink->m_asked.clear();
    ASSERT_TRUE(Choose(QStringLiteral("Save Calibration...")));
    EXPECT_TRUE(QFile::exists(hardware + QStringLiteral("/BACKUP1.CAL")));
    EXPECT_FALSE(QFile::exists(hardware + QStringLiteral("/BACKUP1")));
    EXPECT_EQ(sink->m_asked.size(), 1u) << "one note: " << AllTold().toStdString();
    EXPECT_TRUE(Told(QStringLiteral("BACKUP1.CAL"))) << AllTold().toStdString();

    host.chooseFile = nullptr;
    bool listed = false;
    OnNextWindow([](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
                 [&](QWidget* w) {
                     auto* dialog = qobject_cast<QFileDialog*>(w);
                     auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
                     // The folder is read in the background: a bounded wait for its entries.
                     for (int i = 0; i < 250 && !listed && view; ++i) {
                         QTest::qWait(20);
                         QAbstractItemModel* model = view->model();
                         const QModelIndex root = view->rootIndex();
                         for (int r = 0; r < model->rowCount(root); ++r)
                             listed = listed || model->index(r, 0, root).data().toString() ==
                                                    QLatin1String("BACKUP1.CAL");
                     }
                     dialog->reject();
                 },
                 [&] { ASSERT_TRUE(Choose(QStringLiteral("Restore Calibration..."))); });
    EXPECT_TRUE(listed) << "the restore lists the saved calibration";
}

// Save Calibration... twice under a name typed without an extension ("BACKUP1"), in the program's
// own file dialog: the first time "BACKUP1.CAL" is saved; the second time the dialog asks before
// it replaces that file, as it does for a name typed with ".CAL", and No keeps the file as it
// was (the dialog stays open for another name; it is then cancelled, and nothing is saved).
TEST_F(AnalyzerServiceProgramTest, SavingTwiceUnderANameWithoutExtensionAsksBeforeReplacing) {
    ASSERT_NO_FATAL_FAILURE(StartWithAnalyzer());
    const QString hardware = home.File(QStringLiteral("Hardware"));
    const QString saved = hardware + QStringLiteral("/BACKUP1.CAL");
    const auto isFileDialog = [](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; };
    bool typed = false;
    OnNextWindow(
        isFileDialog,
        [&](QWidget* w) {
            typed = TypeInFileDialog(qobject_cast<QFileDialog*>(w), QStringLiteral("BACKUP1"));
        },
        [&] { ASSERT_TRUE(Choose(QStringLiteral("Save Calibration..."))); });
    ASSERT_TRUE(typed);
    Pump();
    ASSERT_TRUE(QFile::exists(saved)) << AllTold().toStdString();
    EXPECT_FALSE(QFile::exists(hardware + QStringLiteral("/BACKUP1")));
    const QByteArray first = Bytes(saved);

    // The calibration in use changes; the same name again.
    CalData().Record().SetU32(CCalRecord::eSampleOffset, 123456);
    ASSERT_TRUE(CalData().Save());
    sink->m_asked.clear();
    QString question;
    bool stayedOpen = false;
    OnNextWindow(
        isFileDialog,
        [&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            const SWatch box =
                WatchFor([](QWidget* m) { return qobject_cast<QMessageBox*>(m) != nullptr; },
                         [&](QWidget* m) {
                             auto* message = qobject_cast<QMessageBox*>(m);
                             question = message->text();
                             if (QAbstractButton* no = message->button(QMessageBox::No))
                                 no->click();
                             else
                                 message->reject();
                         });
            typed = TypeInFileDialog(dialog, QStringLiteral("BACKUP1"));
            stayedOpen = dialog->isVisible();
            box.Stop();
            dialog->reject();
        },
        [&] { ASSERT_TRUE(Choose(QStringLiteral("Save Calibration..."))); });
    ASSERT_TRUE(typed);
    Pump();
    EXPECT_TRUE(question.contains(QStringLiteral("BACKUP1.CAL"))) << question.toStdString();
    EXPECT_TRUE(stayedOpen) << "No leaves the dialog open for another name";
    EXPECT_TRUE(Bytes(saved) == first) << "No keeps the file";
    EXPECT_FALSE(Told(QStringLiteral("saved to"))) << AllTold().toStdString();
}

// A user the administrator restricted ("RestrictUser" 1 in the system-wide settings) runs
// analyses and looks at the analyzer's windows, but works none of its upkeep: manual control,
// its configuration, its calibration files and calibrations are greyed in its menu, and so is
// Options > Add Analyzer.
TEST_F(AnalyzerServiceProgramTest, ARestrictedUserRunsAnalysesButNotTheAnalyzersUpkeep) {
    CProfileFile(SystemSettings()).WriteString(CStr(u"private"), CStr(u"RestrictUser"), CStr(u"1"));
    ASSERT_NO_FATAL_FAILURE(StartWithAnalyzer());
    ASSERT_TRUE(Restricted());
    struct SCase {
        const char* menu;
        const char* item;
        bool enabled;
    };
    const SCase cases[] = {
        {"Unit 1", "Manual Control", false},
        {"Unit 1", "Configuration...", false},
        {"Unit 1", "Restore Calibration...", false},
        {"Unit 1", "Save Calibration...", false},
        {"Unit 1", "Zero Transducers...", false},
        {"Unit 1", "Scale Pressure Transducers...", false},
        {"Unit 1", "Dosing Servo Calibration...", false},
        {"Unit 1", "Balance Servo Calibration...", false},
        {"Unit 1", "Volume Calibration...", false},
        {"Options", "Add Analyzer...", false},
        {"Unit 1", "Start Analysis...", true},
        {"Unit 1", "Log Window", true},
        {"Unit 1", "Status Window", true},
    };
    for (const SCase& c : cases) {
        QAction* a = MenuItem(QString::fromLatin1(c.menu), QString::fromLatin1(c.item));
        ASSERT_NE(a, nullptr) << c.menu << " > " << c.item;
        EXPECT_EQ(a->isEnabled(), c.enabled) << c.menu << " > " << c.item;
    }
}

// Unit 1 > Problem Diagnostic... labels what it asks: each text field and the list of files has
// its label (the label names of the user-information file), and the buttons say what they do.
TEST_F(AnalyzerServiceProgramTest, TheProblemDiagnosticDialogLabelsItsFieldsAndButtons) {
    ASSERT_NO_FATAL_FAILURE(StartWithAnalyzer());
    QStringList labels;
    QStringList unlabelled;
    QStringList buttons;
    OnNextWindow([](QWidget* w) { return qobject_cast<QDialog*>(w) && w->isVisible(); },
                 [&](QWidget* w) {
                     std::vector<QWidget*> fields;
                     for (QWidget* f : w->findChildren<QLineEdit*>()) fields.push_back(f);
                     for (QWidget* f : w->findChildren<QPlainTextEdit*>()) fields.push_back(f);
                     for (QWidget* f : w->findChildren<QListWidget*>()) fields.push_back(f);
                     for (QWidget* f : fields) {
                         QString text;
                         for (QLabel* l : w->findChildren<QLabel*>())
                             if (l->buddy() == f && l->isVisible()) text = l->text();
                         if (text.isEmpty())
                             unlabelled << f->objectName();
                         else
                             labels << text;
                     }
                     for (QPushButton* b : w->findChildren<QPushButton*>())
                         if (b->isVisible()) buttons << b->text().remove(QLatin1Char('&'));
                     qobject_cast<QDialog*>(w)->reject();
                 },
                 [&] { ASSERT_TRUE(Choose(QStringLiteral("Problem Diagnostic..."))); });
    EXPECT_TRUE(unlabelled.isEmpty()) << unlabelled.join(QLatin1Char(' ')).toStdString();
    for (const char* label :
         {"Name:", "Address:", "Company:", "Phone:", "E-mail:", "Problem:", "Files to include:"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(label)))
            << label << " in " << labels.join(QLatin1Char('|')).toStdString();
    for (const char* button : {"Add Files...", "Remove", "Remove All", "Build Archive..."})
        EXPECT_TRUE(buttons.contains(QString::fromUtf8(button)))
            << button << " in " << buttons.join(QLatin1Char('|')).toStdString();
}

// Unit 1 > Problem Diagnostic..., Build Archive... twice on one day: the save dialog names its
// purpose, proposes "Diagnostics-<serial>-<date>.zip" in its file-name field and writes the
// archive under the name typed there; the same name again asks before the first archive is
// replaced (No keeps it and leaves the dialog open for another name). The user's details are
// kept for the next time, the problem typed for this occasion is not.
TEST_F(AnalyzerServiceProgramTest, TwoArchivesOfOneDayAreBothKeptUnlessTheUserReplacesTheFirst) {
    ASSERT_NO_FATAL_FAILURE(StartWithAnalyzer());
    CModalBound bound;
    const QString serial = QString::fromStdString(system->GetConfig()->GetSerialNumber());
    const auto isProblemDialog = [](QWidget* w) {
        return w->objectName() == QStringLiteral("dlg1340") && w->isVisible();
    };
    const auto isFileDialog = [](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; };
    const auto field = [](QWidget* dialog, int id) {
        return dialog->findChild<QWidget*>(QStringLiteral("ctl%1").arg(id));
    };
    QString title, proposed, folder, question;
    bool firstTyped = false, secondTyped = false, stayedOpen = false;
    QByteArray firstBytes;
    OnNextWindow(
        isProblemDialog,
        [&](QWidget* dialog) {
            QTest::keyClicks(field(dialog, 2500), QStringLiteral("Ann Analyst"));
            QTest::keyClicks(field(dialog, 2503), QStringLiteral("1 Lab Way"));
            QTest::keyClicks(field(dialog, 2508), QStringLiteral("Leak at the sample port"));
            auto* build = qobject_cast<QPushButton*>(field(dialog, 2504));
            ASSERT_NE(build, nullptr);
            // The first archive, under the proposed name.
            OnNextWindow(
                isFileDialog,
                [&](QWidget* w) {
                    auto* files = qobject_cast<QFileDialog*>(w);
                    title = files->windowTitle();
                    auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    proposed = name ? name->text() : QString();
                    folder = files->directory().absolutePath();
                    firstTyped = TypeInFileDialog(files, proposed);
                },
                [&] { QTest::mouseClick(build, Qt::LeftButton); });
            firstBytes = Bytes(folder + QLatin1Char('/') + proposed);
            // The same name again: No keeps the first; a second name writes the second.
            sink->Script({kAnsNo});
            OnNextWindow(
                isFileDialog,
                [&](QWidget* w) {
                    auto* files = qobject_cast<QFileDialog*>(w);
                    const size_t asked = sink->m_asked.size();
                    TypeInFileDialog(files, proposed);
                    if (sink->m_asked.size() > asked)
                        question = sink->m_asked.back().text.ToQString();
                    stayedOpen = files->isVisible();
                    secondTyped = TypeInFileDialog(files, QStringLiteral("second"));
                },
                [&] { QTest::mouseClick(build, Qt::LeftButton); });
            qobject_cast<QDialog*>(dialog)->accept();
        },
        [&] { ASSERT_TRUE(Choose(QStringLiteral("Problem Diagnostic..."))); });
    EXPECT_EQ(title, QStringLiteral("Save Problem Diagnostic Archive As"));
    const QRegularExpression named(QStringLiteral("^Diagnostics-%1-\\d{4}-\\d{2}-\\d{2}\\.zip$")
                                       .arg(QRegularExpression::escape(serial)));
    EXPECT_TRUE(named.match(proposed).hasMatch()) << proposed.toStdString();
    ASSERT_TRUE(firstTyped);
    ASSERT_FALSE(firstBytes.isEmpty()) << "the first archive is written where the name says";
    EXPECT_TRUE(firstBytes.startsWith("PK\x03\x04"));
    EXPECT_TRUE(question.contains(proposed)) << question.toStdString();
    EXPECT_TRUE(stayedOpen) << "No leaves the dialog open for another name";
    ASSERT_TRUE(secondTyped);
    EXPECT_TRUE(Bytes(folder + QLatin1Char('/') + proposed) == firstBytes)
        << "the first archive is kept";
    EXPECT_TRUE(Bytes(folder + QStringLiteral("/second.zip")).startsWith("PK\x03\x04"))
        << "the second archive takes the extension of its type";

    // The details come back the next time; the problem of this occasion does not.
    QString name, address, problem;
    OnNextWindow(
        isProblemDialog,
        [&](QWidget* dialog) {
            name = qobject_cast<QLineEdit*>(field(dialog, 2500))->text();
            address = qobject_cast<QPlainTextEdit*>(field(dialog, 2503))->toPlainText();
            problem = qobject_cast<QPlainTextEdit*>(field(dialog, 2508))->toPlainText();
            qobject_cast<QDialog*>(dialog)->reject();
        },
        [&] { ASSERT_TRUE(Choose(QStringLiteral("Problem Diagnostic..."))); });
    EXPECT_EQ(name, QStringLiteral("Ann Analyst"));
    EXPECT_EQ(address, QStringLiteral("1 Lab Way"));
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    EXPECT_TRUE(bound.stray.isEmpty()) << bound.stray.join(QLatin1Char(',')).toStdString();
}

// Restore Calibration... of "<serial>LAST", the backup a restore leaves, twice: the question
// promises that the calibration in use is kept in a backup first, and each time it is: the
// backup then holds the calibration that was in use, and the one restored is in use. Each
// restore says so in one note.
TEST_F(AnalyzerServiceProgramTest, EachRestoreOfTheBackupKeepsTheCalibrationInUse) {
    ASSERT_NO_FATAL_FAILURE(StartWithAnalyzer());
    const QString hardware = home.File(QStringLiteral("Hardware"));
    const QString saved = hardware + QStringLiteral("/SAVED.CAL");
    const QString backup = hardware + QStringLiteral("/DEMO1LAST");
    CFrameInstrumentHost& host = App().Analyzers()->Host();
    QString chosen = saved;
    host.chooseFile = [&chosen](int, const std::string&, const std::string&) {
        return chosen.toStdString();
    };
    const auto sampleOffset = [this] { return CalData().Record().U32(CCalRecord::eSampleOffset); };
    // The offset a calibration file holds, read as the program reads one.
    const auto offsetIn = [this](const QString& path) {
        CCalDat other(CalData().GetHub(), CFileSpec(CStr::FromQString(path)), true, true);
        return other.IsOpen() ? other.Record().U32(CCalRecord::eSampleOffset) : 0u;
    };
    CalData().Record().SetU32(CCalRecord::eSampleOffset, 111111);
    ASSERT_TRUE(CalData().Save());
    ASSERT_TRUE(Choose(QStringLiteral("Save Calibration...")));
    CalData().Record().SetU32(CCalRecord::eSampleOffset, 222222);
    ASSERT_TRUE(CalData().Save());

    struct SStep {
        QString file;
        uint32_t inUse, kept;
    };
    const SStep steps[] = {
        {saved, 111111, 222222}, {backup, 222222, 111111}, {backup, 111111, 222222}};
    for (const SStep& step : steps) {
        SCOPED_TRACE(step.file.toStdString());
        chosen = step.file;
        sink->m_asked.clear();
        sink->Script({kAnsYes});
        ASSERT_TRUE(Choose(QStringLiteral("Restore Calibration...")));
        EXPECT_EQ(sampleOffset(), step.inUse);
        EXPECT_EQ(offsetIn(backup), step.kept) << "the calibration in use before is kept";
        // The question, then one note.
        EXPECT_EQ(sink->m_asked.size(), 2u) << AllTold().toStdString();
        EXPECT_FALSE(Told(QStringLiteral("File error"))) << AllTold().toStdString();
    }
}

// Restore Calibration... that the analyzer's own calibration file refuses (a folder stands where
// it was): the calibration in use stays and the backup keeps what it held. Save Calibration...
// then writes the chosen file, leaves the backup alone and says that the own file could not be
// written; once the own file can be written again, the next restore writes it, not the backup
// alone, and says where the calibration used before went.
TEST_F(AnalyzerServiceProgramTest, AfterARestoreTheOwnFileRefusedSaveAndRestoreSayWhatTheyWrote) {
    ASSERT_NO_FATAL_FAILURE(StartWithAnalyzer());
    const QString hardware = home.File(QStringLiteral("Hardware"));
    const QString backup = hardware + QStringLiteral("/DEMO1LAST");
    const QString saved = hardware + QStringLiteral("/SAVED.CAL");
    const QString own = QString::fromStdString(CalData().GetOwnFileSpec().Native());
    const QString ownName = QFileInfo(own).fileName();
    CFrameInstrumentHost& host = App().Analyzers()->Host();
    QString chosen;
    host.chooseFile = [&chosen](int, const std::string&, const std::string&) {
        return chosen.toStdString();
    };
    // The sample transducer's offset a calibration file holds, read from a copy of it as the
    // program reads a calibration file (the program may hold the file itself open).
    int copies = 0;
    const auto offsetIn = [&](const QString& path) {
        const QString copy = home.File(QStringLiteral("copy%1.CAL").arg(++copies));
        if (!QFile::copy(path, copy)) return 0u;
        CCalDat other(CalData().GetHub(), CFileSpec(CStr::FromQString(copy)), true, true);
        return other.IsOpen() ? other.Record().U32(CCalRecord::eSampleOffset) : 0u;
    };
    CalData().Record().SetU32(CCalRecord::eSampleOffset, 111111);
    ASSERT_TRUE(CalData().Save());
    {
        CCalDat before(CalData().GetHub(), CFileSpec(CStr::FromQString(backup)), true, true);
        before.Record() = CalData().Record();
        before.Record().SetU32(CCalRecord::eSampleOffset, 222222);
        ASSERT_TRUE(before.Save());
    }
    ASSERT_TRUE(QFile::remove(own));
    ASSERT_TRUE(QDir().mkpath(own + QStringLiteral("/in the way")));

    chosen = backup;
    sink->m_asked.clear();
    sink->Script({kAnsYes});
    ASSERT_TRUE(Choose(QStringLiteral("Restore Calibration...")));
    EXPECT_EQ(CalData().Record().U32(CCalRecord::eSampleOffset), 111111u)
        << AllTold().toStdString();
    EXPECT_EQ(offsetIn(backup), 222222u) << "the backup holds what it held";
    EXPECT_TRUE(Told(ownName)) << "the note names the file that refused: "
                               << AllTold().toStdString();
    EXPECT_FALSE(Told(QStringLiteral("was loaded"))) << AllTold().toStdString();

    chosen = saved;
    sink->m_asked.clear();
    ASSERT_TRUE(Choose(QStringLiteral("Save Calibration...")));
    EXPECT_EQ(offsetIn(saved), 111111u);
    EXPECT_EQ(offsetIn(backup), 222222u) << "the save left the backup alone";
    EXPECT_TRUE(Told(QStringLiteral("SAVED.CAL"))) << AllTold().toStdString();
    EXPECT_TRUE(Told(ownName + QStringLiteral(" cannot be written"))) << AllTold().toStdString();

    // The own file can be written again.
    ASSERT_TRUE(QDir(own).removeRecursively());
    chosen = backup;
    sink->m_asked.clear();
    sink->Script({kAnsYes});
    ASSERT_TRUE(Choose(QStringLiteral("Restore Calibration...")));
    EXPECT_EQ(CalData().Record().U32(CCalRecord::eSampleOffset), 222222u)
        << AllTold().toStdString();
    EXPECT_EQ(offsetIn(own), 222222u) << "the restore wrote the analyzer's own file";
    EXPECT_EQ(offsetIn(backup), 111111u) << "the backup keeps the calibration used before";
    EXPECT_TRUE(Told(QStringLiteral("kept in"))) << AllTold().toStdString();
    EXPECT_FALSE(Told(QStringLiteral("cannot be written"))) << AllTold().toStdString();
}

// In service mode the analyzer's menu reaches its service work, as the degas unit's does: its
// two service-test windows and each service command of its service menu. Outside service mode
// the service-test files and the service test are greyed.
TEST_F(AnalyzerServiceProgramTest, EachServiceCommandIsReachedFromTheAnalyzersMenu) {
    // A diagnostic template, so that the user diagnostics have something to run.
    QDir().mkpath(home.File(QStringLiteral("service/template")));
    {
        QFile t(home.File(QStringLiteral("service/template/CHECK.SVT")));
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    }
    ASSERT_NO_FATAL_FAILURE(StartWithAnalyzer());
    for (const char* greyed : {"Service Test...", "Edit Service-Test Files...",
                               "Report Service-Test Files...", "List Service-Test Files..."}) {
        QAction* a = UnitCommand(QString::fromUtf8(greyed));
        ASSERT_NE(a, nullptr) << greyed;
        EXPECT_FALSE(a->isEnabled()) << greyed << " outside service mode";
    }
    SetOptionKey(kOptionServiceMode);

    std::vector<SServiceFileSelection> asked;
    SetServiceFileSelector([&asked](const SServiceFileSelection& s) {
        asked.push_back(s);
        return std::vector<CStr>{};
    });
    // The file commands: each asks for its files with its own title.
    const struct {
        const char* text;
        unsigned title;
    } fileCommands[] = {
        {"Edit Service-Test Files...", kMsgReportServiceFiles},
        {"Report Service-Test Files...", kMsgReportServiceFiles},
        {"Service-Test Options Reports...", kMsgServiceOptionsReports},
        {"List Service-Test Files...", kMsgListServiceFiles},
        {"Diagnostic Reports...", kMsgOpenReportFiles},
    };
    for (const auto& c : fileCommands) {
        SCOPED_TRACE(c.text);
        asked.clear();
        ASSERT_TRUE(Choose(QString::fromUtf8(c.text)));
        ASSERT_EQ(asked.size(), 1u) << "the command asks for its files";
        EXPECT_EQ(asked.front().title, c.title);
    }
    SetServiceFileSelector(nullptr);

    // The schedule and the problem diagnostic: each opens its dialog.
    for (const char* text : {"Diagnostic Schedule...", "Problem Diagnostic..."}) {
        SCOPED_TRACE(text);
        // OnNextWindow fails the test when no dialog comes.
        OnNextWindow([](QWidget* w) { return qobject_cast<QDialog*>(w) && w->isVisible(); },
                     [&](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); },
                     [&] { ASSERT_TRUE(Choose(QString::fromUtf8(text))); });
    }

    // The two service-test windows.
    const std::vector<CServiceTestController*>& tests = system->ServiceControllers();
    ASSERT_EQ(tests.size(), 2u);
    for (const auto& [text, mode] : {std::pair{"Service Test...", 0}, {"User Diagnostics...", 2}}) {
        SCOPED_TRACE(text);
        CServiceTestController* controller = nullptr;
        for (CServiceTestController* c : tests)
            if (c->GetMode() == mode) controller = c;
        ASSERT_NE(controller, nullptr);
        ASSERT_TRUE(Choose(QString::fromUtf8(text)));
        ASSERT_NE(controller->GetFrame(), nullptr) << "the window opens";
        auto* window = dynamic_cast<CScrWindowFrame*>(controller->GetFrame());
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->Window()->Outer()->isVisible());
        // The window holds the analyzer while it is open: it goes before the next one opens.
        window->Window()->Outer()->close();
        Pump();
        ASSERT_EQ(controller->GetFrame(), nullptr);
        ASSERT_FALSE(system->GetConfig()->IsBusy());
    }
}

// Every command that asks for service-test, report or archive files, from the analyzer's menu and
// from the Problem Diagnostic dialog's buttons, opens the file dialog with the kind of file it
// wants and the accept button its purpose names; none falls back to the program's list form
// (its "List" button and no file-name field), as every command without a preset of its own did.
// A command that works on several files takes several at once (Add Files... two samples, listed
// in the reverse of the dialog's order); Edit Service-Test Files... takes a name not there yet.
TEST_F(AnalyzerServiceProgramTest, EachServiceFileCommandOpensTheFileDialogOfItsPurpose) {
    ASSERT_NO_FATAL_FAILURE(StartWithAnalyzer());
    CModalBound bound;
    SetOptionKey(kOptionServiceMode);
    struct SSeen {
        bool fileDialog = false;
        bool saves = false;
        QStringList filters;
        QString accept;
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
    };
    const auto look = [](QWidget* w, SSeen& seen) {
        if (auto* files = qobject_cast<QFileDialog*>(w)) {
            seen.fileDialog = true;
            seen.saves = files->acceptMode() == QFileDialog::AcceptSave;
            seen.filters = files->nameFilters();
            seen.accept = files->labelText(QFileDialog::Accept).remove(QLatin1Char('&'));
            seen.mode = files->fileMode();
        }
        qobject_cast<QDialog*>(w)->reject();
    };
    using EMode = QFileDialog::FileMode;
    const auto isDialog = [](QWidget* w) {
        return qobject_cast<QDialog*>(w) && w->isVisible() &&
               w->objectName() != QStringLiteral("dlg1340");
    };
    const struct {
        const char* command;
        const char* filter;  // a pattern the dialog's filters offer
        bool saves;
        EMode mode;  // several files that are there, or one name that may be new
    } commands[] = {
        {"Edit Service-Test Files...", "*.SVT", false, QFileDialog::AnyFile},
        {"Report Service-Test Files...", "*.SVT", false, QFileDialog::ExistingFiles},
        {"Service-Test Options Reports...", "*.SVT", false, QFileDialog::ExistingFiles},
        {"List Service-Test Files...", "*.SVT", false, QFileDialog::ExistingFiles},
        {"Diagnostic Reports...", "*.REP", false, QFileDialog::ExistingFiles},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        SSeen seen;
        OnNextWindow(
            isDialog, [&](QWidget* w) { look(w, seen); },
            [&] { ASSERT_TRUE(Choose(QString::fromUtf8(c.command))); });
        EXPECT_TRUE(seen.fileDialog) << "the file dialog, not the program's list form";
        EXPECT_EQ(seen.saves, c.saves);
        EXPECT_EQ(seen.mode, c.mode);
        EXPECT_TRUE(seen.filters.join(QLatin1Char(' ')).contains(QString::fromUtf8(c.filter)))
            << seen.filters.join(QLatin1Char('|')).toStdString();
        EXPECT_NE(seen.accept, QStringLiteral("List"));
    }

    // The Problem Diagnostic dialog's two file buttons: files to add are opened, the archive is
    // saved.
    const struct {
        int button;
        const char* filter;
        bool saves;
        EMode mode;
    } buttons[] = {{2510, "*.SMP", false, QFileDialog::ExistingFiles},
                   {2504, "*.zip", true, QFileDialog::AnyFile}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.button);
        SSeen seen;
        OnNextWindow(
            [](QWidget* w) {
                return w->objectName() == QStringLiteral("dlg1340") && w->isVisible();
            },
            [&](QWidget* dialog) {
                auto* button =
                    dialog->findChild<QPushButton*>(QStringLiteral("ctl%1").arg(b.button));
                ASSERT_NE(button, nullptr);
                OnNextWindow(
                    isDialog, [&](QWidget* w) { look(w, seen); },
                    [&] { QTest::mouseClick(button, Qt::LeftButton); });
                qobject_cast<QDialog*>(dialog)->reject();
            },
            [&] { ASSERT_TRUE(Choose(QStringLiteral("Problem Diagnostic..."))); });
        EXPECT_TRUE(seen.fileDialog) << "the file dialog, not the program's list form";
        EXPECT_EQ(seen.saves, b.saves);
        EXPECT_EQ(seen.mode, b.mode);
        EXPECT_TRUE(seen.filters.join(QLatin1Char(' ')).contains(QString::fromUtf8(b.filter)))
            << seen.filters.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(seen.accept, QString::fromUtf8(b.saves ? "Save" : "Open"));
    }

    // Two samples added in one choice: both are listed, the second first.
    const QString first =
        WriteNewSample(QStringLiteral("FIRST.SMP"), [](CGasAdsSample&) { return true; });
    const QString second =
        WriteNewSample(QStringLiteral("SECOND.SMP"), [](CGasAdsSample&) { return true; });
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    QStringList listed;
    bool typed = false;
    OnNextWindow(
        [](QWidget* w) { return w->objectName() == QStringLiteral("dlg1340") && w->isVisible(); },
        [&](QWidget* dialog) {
            auto* add = dialog->findChild<QPushButton*>(QStringLiteral("ctl2510"));
            ASSERT_NE(add, nullptr);
            OnNextWindow(
                [](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
                [&](QWidget* w) {
                    auto* files = qobject_cast<QFileDialog*>(w);
                    files->setDirectory(QFileInfo(first).path());
                    typed = TypeInFileDialog(
                        files, QStringLiteral("\"%1\" \"%2\"")
                                   .arg(QFileInfo(first).fileName(), QFileInfo(second).fileName()));
                },
                [&] { QTest::mouseClick(add, Qt::LeftButton); });
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("ctl2505"));
            ASSERT_NE(list, nullptr);
            for (int row = 0; row < list->count(); ++row) listed << list->item(row)->text();
            qobject_cast<QDialog*>(dialog)->reject();
        },
        [&] { ASSERT_TRUE(Choose(QStringLiteral("Problem Diagnostic..."))); });
    ASSERT_TRUE(typed);
    EXPECT_EQ(listed, (QStringList{second, first, QString()}));
    EXPECT_TRUE(bound.stray.isEmpty()) << bound.stray.join(QLatin1Char(',')).toStdString();
}

// The Service Test window left open at its choice of file keeps the restart registration (a
// restart of the computer brings it back) but runs nothing: File > Exit and the main window's
// own close end the program without asking whether to close while an analysis runs. While an
// operation does hold the registration beside it, each way asks, and No keeps the program open.
TEST_F(AnalyzerServiceProgramTest, AnIdleServiceTestWindowLetsTheProgramCloseWithoutTheQuestion) {
    const QString question = QStringLiteral("An analysis is running");
    const struct {
        const char* way;
        std::function<void(CMainFrameBase&)> leave;
    } ways[] = {
        {"File > Exit", [](CMainFrameBase& f) { f.OnCommand(kCmdAppExit); }},
        {"the main window's close", [](CMainFrameBase& f) { f.close(); }},
    };
    for (const bool running : {false, true}) {
        for (const auto& w : ways) {
            SCOPED_TRACE(std::string(w.way) + (running ? ", an operation running" : ", idle"));
            // A hold an earlier test of this process left would stand for a run here.
            FreeRunOnceState();
            ASSERT_NO_FATAL_FAILURE(StartWithAnalyzer());
            SetOptionKey(kOptionServiceMode);
            ASSERT_TRUE(Choose(QStringLiteral("Service Test...")));
            CServiceTestController* test = nullptr;
            for (CServiceTestController* c : system->ServiceControllers())
                if (c->GetMode() == 0) test = c;
            ASSERT_NE(test, nullptr);
            ASSERT_NE(test->GetFrame(), nullptr) << "the window opens";
            ASSERT_EQ(test->GetServiceWizard()->GetStateId(), 1) << "at its choice of file";
            ASSERT_TRUE(IsRunOnceHeld()) << "the window holds the restart registration";
            std::optional<CRunOnceHold> operation;
            if (running) operation.emplace();
            sink->m_asked.clear();
            sink->Script({kAnsNo});
            w.leave(*frame);
            Pump();
            EXPECT_EQ(Told(question), running) << AllTold().toStdString();
            EXPECT_EQ(frame->isVisible(), running) << "No keeps the program open, else it ends";
            operation.reset();
            ClearOptionKey(kOptionServiceMode);
            ProgramTest::TearDown();
            EXPECT_FALSE(IsRunOnceHeld()) << "every hold went with the program";
        }
    }
}

// A service test of one's own, in service mode, as the Parts have it made and run: Unit 1 > Edit
// Service-Test Files... with a new name typed (MYTEST.SVT), the program asks whether to create it
// and, answered OK, makes it and opens its window; a Comment step is inserted in its script on the
// full form and the window saved; Unit 1 > Service Test... takes the file with its Browse button,
// and Start runs it on the analyzer to its end, which the file's state and log then say. Before,
// the new name ended in "File not found" and no file.
TEST_F(AnalyzerServiceProgramTest, AServiceTestOfOnesOwnIsMadeEditedSavedAndRun) {
    ASSERT_NO_FATAL_FAILURE(StartWithAnalyzer());
    CModalBound bound;
    SetOptionKey(kOptionServiceMode);
    const auto isFileDialog = [](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; };

    // Made: the name typed, the question answered OK.
    QString folder;
    bool typed = false;
    sink->m_asked.clear();
    sink->Script({kAnsOk});
    OnNextWindow(
        isFileDialog,
        [&](QWidget* w) {
            auto* files = qobject_cast<QFileDialog*>(w);
            folder = files->directory().absolutePath();
            typed = TypeInFileDialog(files, QStringLiteral("MYTEST.SVT"));
        },
        [&] { ASSERT_TRUE(Choose(QStringLiteral("Edit Service-Test Files..."))); });
    ASSERT_TRUE(typed);
    Pump();
    const QString path = folder + QStringLiteral("/MYTEST.SVT");
    EXPECT_TRUE(Told(QStringLiteral("MYTEST.SVT does not exist. Create it?")))
        << AllTold().toStdString();
    ASSERT_TRUE(QFile::exists(path)) << "the new service test is made: " << AllTold().toStdString();
    CContainer* window = nullptr;
    for (CContainer* c : frame->OpenContainers())
        if (c->GetRecord() && c->GetRecord()->GetFilePath() == path) window = c;
    ASSERT_NE(window, nullptr) << "its window opens";

    // Edited: a Comment step inserted in the script of its full form, then saved.
    CScrAnalysisCondEditor* conditions = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowFullFormPage(window, conditions));
    auto* insert = Control<QPushButton>(conditions->GetWnd(), CScrAnlScriptSubedit::kInsert);
    ASSERT_NE(insert, nullptr);
    ASSERT_TRUE(insert->isEnabled());
    bool stepChosen = false, stepEdited = false;
    const SWatch stepEditor = WatchFor(
        [](QWidget* w) {
            return qobject_cast<QDialog*>(w) && !dynamic_cast<CScrAnlSelStep*>(w) && w->isVisible();
        },
        [&](QWidget* w) {
            if (auto* text = w->findChild<QLineEdit*>()) QTest::keyClicks(text, "My own test");
            stepEdited = true;
            qobject_cast<QDialog*>(w)->accept();
        });
    OnNextWindow([](QWidget* w) { return dynamic_cast<CScrAnlSelStep*>(w) && w->isVisible(); },
                 [&](QWidget* w) {
                     auto* chooser = dynamic_cast<CScrAnlSelStep*>(w);
                     const auto rows =
                         chooser->List()->findItems(QStringLiteral("Comment"), Qt::MatchExactly);
                     ASSERT_EQ(rows.size(), 1) << "the step kinds offer Comment";
                     chooser->List()->setCurrentItem(rows.front());
                     stepChosen = true;
                     chooser->accept();
                 },
                 [&] { QTest::mouseClick(insert, Qt::LeftButton); });
    Pump();
    stepEditor.Stop();
    ASSERT_TRUE(stepChosen);
    EXPECT_TRUE(stepEdited) << "the new step's own dialog";
    ASSERT_TRUE(window->IsModified());
    ASSERT_NO_FATAL_FAILURE(ClickSave(window));
    window->Close(true);
    Pump();

    // Run: Service Test..., Browse to the file, Start.
    CServiceTestController* controller = nullptr;
    for (CServiceTestController* c : system->ServiceControllers())
        if (c->GetMode() == 0) controller = c;
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(Choose(QStringLiteral("Service Test...")));
    CScrWindowFrame* testWindow = controller->GetScriptFrame();
    ASSERT_NE(testWindow, nullptr) << "the Service Test window opens";
    QWidget* outer = testWindow->Window()->Outer();
    auto* browse = outer->findChild<QPushButton*>(QStringLiteral("1460"));
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(browse->text(), QStringLiteral("Browse..."));
    QPushButton* start = testWindow->Bar()->Button(1);
    EXPECT_FALSE(start->isEnabled()) << "Start waits for a service test";
    typed = false;
    OnNextWindow(
        isFileDialog,
        [&](QWidget* w) { typed = TypeInFileDialog(qobject_cast<QFileDialog*>(w), path); },
        [&] { QTest::mouseClick(browse, Qt::LeftButton); });
    ASSERT_TRUE(typed);
    Pump();
    ASSERT_TRUE(start->isEnabled())
        << "the chosen test can be started: " << AllTold().toStdString();
    sink->m_asked.clear();
    QTest::mouseClick(start, Qt::LeftButton);
    Pump();
    CServiceTestWizard* wizard = controller->GetServiceWizard();
    ASSERT_EQ(wizard->GetStateId(), 2) << "the test runs: " << AllTold().toStdString();
    const auto storedState = [&] {
        return SSubsetFileAttributes(CFileSpec(CStr::FromQString(path)))
            .m_group.GetAttribute(kAttrState)
            .ToQString()
            .trimmed();
    };
    ASSERT_TRUE(RunOnClock(
        clock, [&] { return storedState() == QStringLiteral("1"); }, 600))
        << "the run ends with the test done, state " << storedState().toStdString() << ": "
        << AllTold().toStdString();
    testWindow->Window()->Outer()->close();
    Pump();
    CScrSample done(0, GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                    kAccessSharedRead, 0);
    ASSERT_TRUE(done.IsOpen());
    EXPECT_EQ(done.GetAnalysisConditions()->GetScript().GetStepCount(), 1);
    ASSERT_NE(done.GetSampleLog(), nullptr);
    EXPECT_GE(done.GetSampleLog()->Entries().size(), 2u) << "the run's start and end are logged";
    EXPECT_TRUE(bound.stray.isEmpty()) << bound.stray.join(QLatin1Char(',')).toStdString();
}

// Unit 1 > Reference Analysis... in service mode, the volume reference chosen (kind 3) with its
// cell's serial and a volume of 42 cm3, Start: the run's sample selects the acceptance-band
// report and the band is drawn around the entered 42 cm3, not the template's 400; the saved
// sample file holds the same.
TEST_F(AnalyzerServiceProgramTest, AVolumeReferenceRunsBandReportTakesTheEnteredVolume) {
    ASSERT_NO_FATAL_FAILURE(StartWithAnalyzer());
    QDir().mkpath(home.File(QStringLiteral("data/pcp")));
    ASSERT_FALSE(WriteNewSample(QStringLiteral("data/pcp/TMPL-VB.TPL"), [](CGasAdsSample&) {
                     return true;
                 }).isEmpty());
    for (const char* other : {"TMPL-NB.TPL"})
        ASSERT_TRUE(QFile::copy(home.File(QStringLiteral("data/pcp/TMPL-VB.TPL")),
                                home.File(QStringLiteral("data/pcp/") + other)));
    SetOptionKey(kOptionServiceMode);
    CAnalysisControllerBase* controller = system->Controller(kModeReference);
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(Choose(QStringLiteral("Reference Analysis...")));
    auto* window = dynamic_cast<CAnalysisFrame*>(controller->GetFrame());
    ASSERT_NE(window, nullptr) << AllTold().toStdString();
    QWidget* outer = window->Window()->Outer();
    auto* kind3 = Control<QRadioButton>(outer, CSelectSamplesPage::kFirstKind + 3);
    ASSERT_NE(kind3, nullptr);
    QTest::mouseClick(kind3, Qt::LeftButton);
    Pump();
    ASSERT_TRUE(kind3->isChecked());
    for (auto [id, text] : {std::pair{int{CSelectSamplesPage::kSerial}, QStringLiteral("S123")},
                            {int{CSelectSamplesPage::kVolume}, QStringLiteral("42")}}) {
        auto* field = Control<QLineEdit>(outer, static_cast<unsigned>(id));
        ASSERT_NE(field, nullptr) << id;
        ASSERT_TRUE(field->isEnabled()) << id;
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        QTest::keyClicks(field, text);
        Pump();
    }
    auto band = [](CGasAdsSample& sample) -> CManuIsothermReport* {
        auto* options = dynamic_cast<CReportOptionsBase*>(sample.GetPart(kSubsetReportOptions));
        if (!options || !options->IsSelected(CManuIsothermReport::kCode)) return nullptr;
        return dynamic_cast<CManuIsothermReport*>(
            options->FindReportType(CManuIsothermReport::kCode));
    };
    sink->Script({kAnsYes, kAnsYes, kAnsYes});
    QPushButton* start = window->Bar()->Button(1);
    ASSERT_TRUE(start->isEnabled());
    QTest::mouseClick(start, Qt::LeftButton);
    Pump();
    ASSERT_EQ(controller->Wizard()->GetStateId(), 2) << AllTold().toStdString();
    auto running = controller->Wizard()->Samples().GetSample(0);
    ASSERT_NE(running, nullptr);
    const QString path = running->GetFileSpec().GetFullPath().ToQString();
    EXPECT_TRUE(path.endsWith(QStringLiteral("VDEMO-0.smp"))) << path.toStdString();
    CManuIsothermReport* report = band(*running);
    ASSERT_NE(report, nullptr) << "the run's sample selects the acceptance band";
    EXPECT_DOUBLE_EQ(report->referenceValue, 42.0);
    CGasAdsSample saved(GetProgramFileManager(), CFileSpec(CStr::FromQString(path)),
                        kAccessSharedRead);
    CManuIsothermReport* stored = band(saved);
    ASSERT_NE(stored, nullptr) << "the file selects the acceptance band";
    EXPECT_DOUBLE_EQ(stored->referenceValue, 42.0);
}

}  // namespace
