// The instrument windows as real Qt windows (offscreen): the analyzer's configuration form, the
// report-log dialog, the instrument log view, the message log window with its notes and boxes,
// and the audit-trail report's pages.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "desktop/core/base_units.h"
#include "desktop/core/datetime.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/core/units.h"
#include "desktop/instrument/dialogs/add_analyzer_dlg.h"
#include "desktop/instrument/dialogs/file_list_report.h"
#include "desktop/instrument/dialogs/inst_config_dlg.h"
#include "desktop/instrument/dialogs/inst_dialogs.h"
#include "desktop/instrument/dialogs/inst_log_view.h"
#include "desktop/instrument/dialogs/log_window.h"
#include "desktop/instrument/dialogs/report_log_dlg.h"
#include "desktop/instrument/dialogs/sched_start_view.h"
#include "desktop/instrument/inst_config_6573.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/instrument/inst_system.h"
#include "desktop/instrument/startup_fe.h"
#include "desktop/records/file_manager.h"
#include "desktop/report/report_model.h"
#include "desktop/report/report_table.h"
#include "linklib/comdtlnk.h"
#include "linklib/comlocal.h"
#include "linklib/tm1shot.h"
#include "linklib/tmtimer.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

// Fontconfig keeps its caches until the process ends; that is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this function up by its exact name, hence the C linkage. Each line of
    // the returned text is a rule, and the pattern after "leak:" is matched against the module,
    // function and file names in a leak's stack.
    return "leak:libfontconfig\n";
}

namespace {

// Qt needs one application object before any widget exists, and the tests share one process, so it
// is made at the first call and then reused. QApplication keeps a reference to argc and uses argv
// for as long as it lives, which is why both are static. The object is never deleted, so no widget
// code runs during static destruction on its account.
QApplication& App() {
    static int argc = 1;
    static char name[] = "instrument_dialogs_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Controls are found by object name: id 1007 is the child called "ctl1007". The result is null
// when no descendant has both that name and the type W, so asking for a wrong class looks just
// like a missing control.
template <typename W>
W* Control(QWidget* root, unsigned id) {
    return root->findChild<W*>(QString("ctl%1").arg(id));
}

// The open window that holds a control of that id itself (a dialog is a child of the window it
// opens over, so its controls are found below that window too).
QWidget* OpenWindowWith(unsigned id) {
    // The visibility test skips windows that were closed but still exist. Comparing c->window()
    // with w rejects a parent window that merely has the dialog among its descendants.
    for (QWidget* w : QApplication::topLevelWidgets())
        for (QWidget* c : w->findChildren<QWidget*>(QString("ctl%1").arg(id)))
            if (w->isVisible() && c->window() == w) return w;
    return nullptr;
}

// Gives each test its own temporary folder with a configuration for unit 1 and a log tied to it.
// The dialog registration, message sink and report delivery are process-wide, so the constructor
// sets up what the tests need and the destructor clears the sink and the delivery for the next
// test.
class InstrumentDialogs : public ::testing::Test {
protected:
    InstrumentDialogs() {
        App();
        // Runs again for every test of this fixture and once more in the board inventory test, so
        // registering has to tolerate repetition.
        RegisterInstrumentDialogs();
        folder = dir.path().toStdString();
        profile = std::make_unique<CProfileFile>(CStr::FromUtf8(folder + "/6573.ini"));
        profile->WriteString(CStr(u"Unit 1"), CStr(u"Serial"), CStr(u"777"));
        config = std::make_shared<CInstConfig6573>(1, *profile, folder, "6573");
        std::filesystem::create_directories(config->GetHardwareDir());
        log = std::make_shared<CInstLog>(config.get());
        // The log is made from a plain pointer to the configuration and then handed to it. What a
        // dialog logs through the configuration therefore ends up in the same log that LogTexts
        // reads.
        config->SetLog(log);
        SetMessageSink(sink);
    }
    // Both hooks are static and outlive the fixture. Left in place, the sink would stay installed
    // for later tests, and a delivery callback could still refer to a finished test's local
    // variables.
    ~InstrumentDialogs() override {
        SetMessageSink(nullptr);
        CInstLogView::SetReportDelivery(nullptr);
    }
    // Starts a new iterator at the beginning on each call and accepts every category, so the
    // result is the whole log so far. Counts taken from it are cumulative within a test, not per
    // dialog run.
    std::vector<std::string> LogTexts() {
        NInstLog::SFilter f;
        f.anyCategory = true;
        std::vector<std::string> out;
        for (auto it = log->CreateIterator(f, 0); !it->AtEnd(); it->Next())
            out.push_back(it->Current().text.ToUtf8());
        return out;
    }
    // Replaces the field's text through real key events, so validators and change handlers run as
    // they do for a user. The window is shown and activated first because focus needs an active
    // window; the wait is limited to 200 ms and its result ignored. Pending events are handled
    // before selectAll, so that a late focus event cannot undo the selection and leave old text
    // mixed with new. The ASSERT leaves only this helper, not the calling test.
    void Type(QWidget* root, unsigned id, const QString& text) {
        auto* edit = Control<QLineEdit>(root, id);
        ASSERT_NE(edit, nullptr) << id;
        QWidget* top = root->window();
        top->show();
        top->activateWindow();
        (void)QTest::qWaitForWindowActive(top, 200);
        edit->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // Declared first and so destroyed last: the folder is removed only after the fixture has let
    // go of the profile, the configuration and the log that were set up in it.
    QTemporaryDir dir;
    std::string folder;
    std::unique_ptr<CProfileFile> profile;
    std::shared_ptr<CInstConfig6573> config;
    std::shared_ptr<CInstLog> log;
    std::shared_ptr<CScriptedMessageSink> sink = std::make_shared<CScriptedMessageSink>();
};

}  // namespace

TEST_F(InstrumentDialogs, ConfigurationWritesAndLogsOnlyAChangedVolumeCorrection) {
    struct Case {
        const char* typed;  // null: not touched
        // Chooses the button to click, ctl1 for true and ctl2 for false, and is also the result
        // expected from the dialog.
        bool ok;
        std::string setting;  // "VolCorrect" afterwards ("" when not written)
        // Total entries in the log after this case, counting those of earlier cases.
        size_t logEntries;
    };
    // The order matters, since all cases share one configuration. The same 1.5 is cancelled before
    // it is accepted: the setting is still empty after the second case and becomes "1.50", with
    // two decimals, only in the third.
    const Case cases[] = {
        {nullptr, true, "", 0},  // accepted unchanged: nothing written, nothing logged
        {"1.5", false, "", 0},   // cancelled
        {"1.5", true, "1.50", 1},
    };
    for (const Case& c : cases) {
        bool initEnabled = true;
        // The dialog call below does not return until the form closes, so the callback is queued
        // beforehand and runs inside the form's own event loop. Queued after the call, it would
        // come too late to press anything.
        QTimer::singleShot(0, qApp, [&] {
            QWidget* w = OpenWindowWith(kCtlConfigVolCorr);
            ASSERT_NE(w, nullptr);
            initEnabled = Control<QWidget>(w, kCtlConfigInitStorage)->isEnabled();
            if (c.typed) Type(w, kCtlConfigVolCorr, c.typed);
            Control<QAbstractButton>(w, c.ok ? 1 : 2)->click();
        });
        // The first case streams a null pointer here; gtest prints a null char pointer as "(null)"
        // instead of reading through it.
        EXPECT_EQ(RunInstConfig6573Dialog(*config), c.ok) << c.typed;
        EXPECT_TRUE(initEnabled);
        EXPECT_EQ(config->ReadSetting("VolCorrect", "", true), c.setting) << c.typed;
        EXPECT_EQ(LogTexts().size(), c.logEntries) << c.typed;
    }
    EXPECT_DOUBLE_EQ(config->GetVolumeCorrection(), 1.5);
}

TEST_F(InstrumentDialogs, ConfigurationCancelPutsTheValueBackAndBusyDisablesInitialising) {
    config->SetVolumeCorrection(2.0);
    config->BeginBusy();
    // Starts as the opposite of what is expected, so the check below also fails if the callback
    // never reached the form.
    bool initEnabled = true;
    QTimer::singleShot(0, qApp, [&] {
        QWidget* w = OpenWindowWith(kCtlConfigVolCorr);
        ASSERT_NE(w, nullptr);
        initEnabled = Control<QWidget>(w, kCtlConfigInitStorage)->isEnabled();
        // The field now holds 7 while the configuration was set to 2.0. After the cancel click the
        // configuration must still give 2.0.
        Type(w, kCtlConfigVolCorr, "7");
        Control<QAbstractButton>(w, 2)->click();
    });
    EXPECT_FALSE(RunInstConfig6573Dialog(*config));
    EXPECT_FALSE(initEnabled);
    EXPECT_DOUBLE_EQ(config->GetVolumeCorrection(), 2.0);
    config->EndBusy();
}

// The form shows the analyzer's Po in the user's pressure unit: 760 mmHg is 101.325 kPa.
TEST_F(InstrumentDialogs, ConfigurationShowsPoInTheChosenUnit) {
    // The chosen unit is process-wide. Restoring it in a destructor puts 34 (mmHg in the checks
    // below) back even when an ASSERT leaves the test early, so later tests do not inherit kPa.
    struct SUnitBack {
        ~SUnitBack() { CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), 34); }
    } back;
    config->SetPoPressure(760.0);
    for (int16_t unit : {34, 32}) {
        CBaseUnits::Instance().SetUnit(GasPressure_T::Instance(), unit);
        // Filled while the form is open, because its controls can only be read then; the
        // comparisons follow after it has closed.
        QString po, name;
        QTimer::singleShot(0, qApp, [&] {
            QWidget* w = OpenWindowWith(kCtlConfigVolCorr);
            ASSERT_NE(w, nullptr);
            po = GetWindowText(Control<QWidget>(w, kCtlConfigPoPressure));
            name = GetWindowText(Control<QWidget>(w, kCtlConfigPoUnit));
            Control<QAbstractButton>(w, 2)->click();
        });
        RunInstConfig6573Dialog(*config);
        if (unit == 34) {
            EXPECT_EQ(name, QStringLiteral("mmHg"));
            EXPECT_NEAR(po.toDouble(), 760.0, 1e-9) << po.toStdString();
        } else {
            EXPECT_EQ(name, QStringLiteral("kPa"));
            EXPECT_NEAR(po.toDouble(), 101.325, 0.001) << po.toStdString();
        }
    }
}

// The order is month, day, year: 12/13 can only be read that way, as there is no month 13. The
// refused texts cover a day February lacks, a month too high, day zero, a year too early, a
// missing part and parts that are not numbers.
TEST(ReportLogDialog, DayTextsBecomeLocalMidnightOrAreRefused) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {{"12/13/2026", true},  {"02/30/2026", false}, {"13/01/2026", false},
                          {"01/00/2026", false}, {"01/01/1899", false}, {"1/2", false},
                          {"a/b/c", false}};
    for (const Case& c : cases) {
        int64_t t = -1;
        EXPECT_EQ(CReportLogDlg::StartTimeFromText(c.text, t), c.ok) << c.text;
    }
    int64_t t = 0;
    ASSERT_TRUE(CReportLogDlg::StartTimeFromText("12/13/2026", t));
    // A QDateTime built from a date and a time alone is in local time, so this compares with local
    // midnight and holds in whatever time zone the test runs.
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(t), QDateTime(QDate(2026, 12, 13), QTime(0, 0)));
}

TEST_F(InstrumentDialogs, ReportLogDialogRemembersTheDayAndCancelKeepsTheDestination) {
    CReportDest dest;
    dest.kind = CReportDest::kScreen;
    // OK: the chosen day is stored in the instrument's setting and shown the next time.
    CReportLogDlg dlg(nullptr, kReportLogTemplate, dest, config.get());
    QTimer::singleShot(0, qApp, [&] {
        dlg.DatePicker()->setDate(QDate(2026, 3, 4));
        dlg.OnOK();
    });
    ASSERT_TRUE(dlg.RunModal());
    // The setting holds this moment as decimal seconds since the epoch, so the expected text is
    // computed here and not written out, as it depends on the time zone.
    const int64_t midnight = QDateTime(QDate(2026, 3, 4), QTime(0, 0)).toSecsSinceEpoch();
    EXPECT_EQ(dlg.GetStartTime(), midnight);
    EXPECT_EQ(config->ReadSetting("LogStartDate", ""), std::to_string(midnight));

    CReportLogDlg again(nullptr, kReportLogTemplate, dest, config.get());
    QDate shown;
    QTimer::singleShot(0, qApp, [&] {
        shown = again.DatePicker()->date();
        // The dialog was given dest itself, not a copy of its own to return. Cancelling must
        // therefore write back the kind it had before, which is why kScreen is expected after this
        // assignment.
        dest.kind = CReportDest::kPrinter;  // as if the user changed it
        again.OnCancel();
    });
    EXPECT_FALSE(again.RunModal());
    EXPECT_EQ(shown, QDate(2026, 3, 4));
    EXPECT_EQ(dest.kind, CReportDest::kScreen);
}

// The mask 0x07 has bits 0, 1 and 2 set, so categories 0 to 2 are offered and the boxes of 3 to 5
// stay hidden with their shown flags at 0. Of the four entries only the service one is left out,
// and the list runs from the newest down: message, event, analysis.
TEST_F(InstrumentDialogs, LogViewOffersThreeCategoriesAndListsEventsWithMessages) {
    log->AddEntry(NInstLog::eAnalysis, CDateTime(), CStr(u"analysis"), false);
    log->AddEntry(NInstLog::eService, CDateTime(), CStr(u"service"), false);
    log->AddEntry(5, CDateTime(), CStr(u"event"), false);
    log->AddEntry(NInstLog::eMessage, CDateTime(), CStr(u"message"), false);
    CInstLogView view(log, config, 0x07);
    for (int c = 3; c < 6; ++c) {
        EXPECT_TRUE(view.CategoryBox(c)->isHidden()) << c;
        EXPECT_EQ(view.Shown()[static_cast<size_t>(c)], 0) << c;
    }
    ASSERT_EQ(view.List()->count(), 3) << "service is not offered; the event comes with messages";
    EXPECT_TRUE(view.List()->item(0)->text().endsWith("message"));
    EXPECT_TRUE(view.List()->item(1)->text().endsWith("event"));

    // Category 5 has no box of its own on offer and follows the message box, so unticking that one
    // removes two lines, from 3 to 1.
    view.CategoryBox(NInstLog::eMessage)->setChecked(false);
    EXPECT_EQ(view.List()->count(), 1);
    view.CategoryBox(NInstLog::eAnalysis)->setChecked(false);
    view.CategoryBox(NInstLog::eCalibration)->setChecked(false);
    EXPECT_EQ(view.List()->count(), 0) << "no category selects nothing";
}

TEST_F(InstrumentDialogs, AMessageAddedShowsAtTheTopOfEveryOpenView) {
    // Both views watch the same log. A message added through the first must reach the second by
    // way of the log, not by a direct insert into the first one's list.
    CInstLogView one(log, config, 0x07), two(log, config, 0x07);
    one.CategoryBox(NInstLog::eAnalysis)->setChecked(false);
    EXPECT_FALSE(one.AddButton()->isEnabled());
    one.MessageEdit()->setText("checked the seals");
    // The button follows the field: enabled once there is text, disabled again when adding has
    // emptied it.
    EXPECT_TRUE(one.AddButton()->isEnabled());
    one.AddButton()->click();
    for (CInstLogView* v : {&one, &two}) {
        ASSERT_GE(v->List()->count(), 1);
        EXPECT_TRUE(v->List()->item(0)->text().endsWith("checked the seals"));
    }
    EXPECT_TRUE(one.MessageEdit()->text().isEmpty());
    EXPECT_FALSE(one.AddButton()->isEnabled());
    // An analysis entry reaches only the view that shows analyses.
    log->AddEntry(NInstLog::eAnalysis, CDateTime(), CStr(u"run"), false);
    EXPECT_EQ(one.List()->count(), 1);
    EXPECT_EQ(two.List()->count(), 2);
}

// The last argument of AddLine decides the end: true appends at the bottom, as when older entries
// are loaded, and false inserts at the top. A full list drops its bottom line for a new top one
// and ignores a line meant for the bottom.
TEST_F(InstrumentDialogs, LogViewKeepsAThousandLinesNewestOnTop) {
    CInstLogView view(log, config, 0x07);
    for (int i = 0; i < CInstLogView::kMaxLines; ++i)
        view.AddLine(NInstLog::eMessage, CStr::FromUtf8(std::to_string(i)), CDateTime(), true);
    view.AddLine(NInstLog::eMessage, CStr(u"newest"), CDateTime(), false);
    ASSERT_EQ(view.List()->count(), CInstLogView::kMaxLines);
    EXPECT_TRUE(view.List()->item(0)->text().endsWith("newest"));
    // The loop leaves "0" at the top and "999" at the bottom. Inserting "newest" pushes "999" out,
    // so "998" is last. The tab ties the match to the start of the text column.
    EXPECT_TRUE(view.List()->item(CInstLogView::kMaxLines - 1)->text().endsWith("\t998"));
    view.AddLine(NInstLog::eMessage, CStr(u"late"), CDateTime(), true);  // not added at the end
    EXPECT_EQ(view.List()->count(), CInstLogView::kMaxLines);
}

TEST_F(InstrumentDialogs, LogReportFromADayAfterTodayListsNothing) {
    log->AddEntry(NInstLog::eMessage, CDateTime(), CStr(u"today"), false);
    CInstLogView view(log, config, 0x07);
    auto all = view.PrintLog(0);
    // One day, 86400 seconds, past the present, so that no entry can qualify. The empty report
    // must still have its one section, and the texts are compared through the XML because that
    // holds everything the report would show.
    auto none = view.PrintLog(CDateTime::Now() + 86400);
    ASSERT_EQ(all->GetSectionCount(), 1u);
    ASSERT_EQ(none->GetSectionCount(), 1u);
    pugi::xml_document a, b;
    all->WriteXml(a);
    none->WriteXml(b);
    std::ostringstream sa, sb;
    a.save(sa);
    b.save(sb);
    EXPECT_NE(sa.str().find("today"), std::string::npos);
    EXPECT_EQ(sb.str().find("today"), std::string::npos);
}

TEST(LogWindow, PendingLinesAndTheListKeepTheNewestHundred) {
    App();
    CLogWindowSink sink;
    for (int i = 0; i < 150; ++i) sink.AddLine(CStr::FromUtf8("line " + std::to_string(i)));
    EXPECT_EQ(sink.PendingLines().size(), 100u);
    sink.ShowLogWindow(true);
    QListWidget* list = sink.LogList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 100);
    EXPECT_EQ(list->item(0)->text(), "line 50");
    sink.AddLine(CStr(u"line 150"));
    EXPECT_EQ(list->count(), 101);
    sink.AddLine(CStr(u"line 151"));
    EXPECT_EQ(list->count(), 100) << "the two oldest go first";
    EXPECT_EQ(list->item(0)->text(), "line 52");
    // Closing only hides it; opening again shows the same lines.
    sink.LogWindow()->close();
    EXPECT_FALSE(sink.LogWindow()->isVisible());
    sink.ShowLogWindow(true);
    // The same list pointer proves that the window was kept and shown again, not rebuilt.
    EXPECT_EQ(sink.LogList(), list);
    EXPECT_EQ(list->count(), 100);
}

TEST(LogWindow, NotesOnceAndQuestionsThatCannotBeShownAreNeverYes) {
    App();
    CLogWindowSink sink;
    QWidget main;
    // No main window and no parent: nothing is shown, a question is not answered Yes.
    EXPECT_EQ(sink.ShowMessage(CStr(u"q"), kMsgYesNo, nullptr, true), kAnsNo);
    EXPECT_EQ(sink.ShowMessage(CStr(u"q"), kMsgYesNoCancel, nullptr, true), kAnsCancel);

    // The sink takes a function, not a pointer, and asks it for the main window. From here on it
    // has a window to show things over, which the two questions above lacked.
    sink.SetMainWindow([&] { return &main; });
    sink.ShowMessage(CStr(u"once"), kMsgNoteOnce, nullptr, true);
    sink.ShowMessage(CStr(u"once"), kMsgNoteOnce, nullptr, true);
    // Notes of the "once" kind are recognised by their text, so the second call adds nothing.
    // Plain notes are not compared: the two "twice" calls below bring the count from 1 to 3.
    EXPECT_EQ(sink.Notes().size(), 1u);
    sink.ShowMessage(CStr(u"twice"), kMsgNote, nullptr, true);
    sink.ShowMessage(CStr(u"twice"), kMsgNote, nullptr, true);
    EXPECT_EQ(sink.Notes().size(), 3u);
    EXPECT_TRUE(sink.UpdateNote(CStr(u"once"), CStr(u"changed")));
    // A note is looked up by its present text. The first update turned "once" into "changed", so a
    // second search for "once" finds nothing and returns false.
    EXPECT_FALSE(sink.UpdateNote(CStr(u"once"), CStr(u"again")));
    // Destroying the window must also take the note out of the sink's list, so pointers taken from
    // Notes() are not to be kept past this point.
    delete sink.Notes().front()->Window();  // the user closed it
    EXPECT_EQ(sink.Notes().size(), 2u);

    // A question asked from inside an open box is not shown and takes its safe answer.
    std::vector<int32_t> inner;
    int boxes = 0;
    // Stands in for the real modal box and asks two more questions while the outer one is still
    // open. If those reached the runner it would call itself without end; they are answered by the
    // sink, which is why boxes stays at 1.
    sink.SetBoxRunner([&](const CStr&, int32_t kind, QWidget*) -> int32_t {
        ++boxes;
        inner.push_back(sink.ShowMessage(CStr(u"inner"), kMsgYesNo, nullptr, true));
        inner.push_back(sink.ShowMessage(CStr(u"inner"), kMsgOkCancel, nullptr, true));
        return kind == kMsgYesNo ? kAnsYes : kAnsOk;
    });
    EXPECT_EQ(sink.ShowMessage(CStr(u"outer"), kMsgYesNo, nullptr, true), kAnsYes);
    EXPECT_EQ(boxes, 1);
    // The answer depends on the buttons on offer: a Yes/No question gives No, and one with a
    // Cancel button gives Cancel.
    EXPECT_EQ(inner, (std::vector<int32_t>{kAnsNo, kAnsCancel}));
    EXPECT_FALSE(sink.IsBoxShowing());
}

// Notes posted one after another (several at a start) open over the main window's work area: the
// first centred on it, the next ones below it, so that none hides another's text or OK button;
// none opens at the screen's corner over the menu bar.
TEST(LogWindow, NotesOpenCentredInTheMainWindowsAreaWithoutHidingOneAnother) {
    App();
    QMainWindow main;
    auto* area = new QWidget(&main);
    main.setCentralWidget(area);
    main.setMenuWidget(new QLabel(QStringLiteral("menu"), &main));
    main.setGeometry(200, 150, 900, 640);
    main.show();
    // Lets the window be laid out before any note is placed; until then the central widget does
    // not have its final position and size.
    QApplication::processEvents();
    CLogWindowSink sink;
    sink.SetMainWindow([&] { return &main; });
    for (const char16_t* text :
         {u"The calibration file was missing; the analyzer's own is used.",
          u"Newer calibrations were taken from the analyzer.", u"Calibrate it before analyses."})
        sink.ShowMessage(CStr(text), kMsgNote, nullptr, true);
    ASSERT_EQ(sink.Notes().size(), 3u);
    // Window positions are in screen coordinates, so the central widget's area is converted to
    // them before the two are compared.
    const QRect work(area->mapToGlobal(QPoint(0, 0)), area->size());
    std::vector<QRect> placed;
    for (CMessagePost* note : sink.Notes()) {
        QWidget* w = note->Window();
        ASSERT_NE(w, nullptr);
        const QRect at(w->pos(), w->size());
        EXPECT_TRUE(work.contains(at))
            << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
        for (const QRect& other : placed) EXPECT_FALSE(at.intersects(other));
        placed.push_back(at);
    }
    // Two pixels of slack, because centring halves whole numbers and an odd difference in size
    // cannot be split evenly.
    EXPECT_LE((placed[0].center() - work.center()).manhattanLength(), 2) << "the first centred";
    EXPECT_GT(placed[1].top(), placed[0].bottom());
    EXPECT_GT(placed[2].top(), placed[1].bottom());
    // Without a main window the note still opens (where the system puts it).
    CLogWindowSink lone;
    QWidget owner;
    // Differs from the question with neither main window nor parent in the test above: here an
    // owner is given, and that is enough for the note to open. A note has no answer, so the result
    // is 0.
    EXPECT_EQ(lone.ShowMessage(CStr(u"alone"), kMsgNote, &owner, true), 0);
    EXPECT_EQ(lone.Notes().size(), 1u);
}

// Where a note goes: centred, then below the last one open; once the area has no room below, a
// step down and to the right from the centre for each note open, back to the centre when the
// steps would leave the area; a note larger than the area keeps to its top-left corner.
TEST(LogWindow, ANoteGoesBelowTheLastOrStepsFromTheCentreInsideTheArea) {
    const QRect area(0, 0, 1000, 600);  // centre (499, 299)
    const QSize note(200, 100);         // centred at (399, 249)
    const QRect first(399, 249, 200, 100);
    // A gap of 6 pixels separates the notes: the first covers 249 to 348, and 249 + 100 + 6 = 355.
    // The third follows at 355 + 106 = 461.
    const QRect second(399, 355, 200, 100);
    const QRect third(399, 461, 200, 100);
    // Nine rectangles that end at 600, the bottom of the area, so nothing fits below the last one
    // and the number of notes alone decides the place.
    const std::vector<QRect> full(9, QRect(0, 500, 10, 100));
    struct SCase {
        const char* name;
        QRect area;
        QSize note;
        std::vector<QRect> open;
        QPoint expected;
    };
    // In the third case the next place would be 461 + 106 = 567, and a height of 100 does not fit
    // above 600. Three steps of 28 pixels lead from (399, 249) to (483, 333). With nine notes the
    // ninth step would need 9 * 28 = 252 pixels where only 250 are free, so the place returns to
    // the centre. In the last case centring would put the corner to the left of and above the
    // area.
    const SCase cases[] = {
        {"the first, centred", area, note, {}, QPoint(399, 249)},
        {"the second, below it", area, note, {first}, QPoint(399, 355)},
        {"no room below: three steps", area, note, {first, second, third}, QPoint(483, 333)},
        // 250 pixels of room below the centred note: 9 steps before the centre again.
        {"nine open: back at the centre", area, note, full, QPoint(399, 249)},
        {"larger than the area", QRect(50, 60, 300, 200), QSize(500, 400), {}, QPoint(50, 60)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NotePosition(c.area, c.note, c.open), c.expected);
    }
}

TEST(AuditTrail, TheScreenGetsPagesOfEightHundredRowsOtherDestinationsOneTable) {
    App();
    QTemporaryDir dir;
    const std::string path = dir.filePath("6573.LOG").toStdString();
    {
        // Opened as binary so that no platform adds a carriage return, which would upset the
        // two-byte characters written below. The enclosing braces close the stream, and so flush
        // it, before the report reads the file.
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 2000; ++i) {
            const std::string line = "12/13/26 02:17:48  entry " + std::to_string(i) + "\n";
            // Each ASCII character is followed by a zero byte, which makes the file UTF-16
            // little-endian text without a byte order mark.
            for (char ch : line) {
                out.put(ch);
                out.put('\0');
            }
        }
    }
    const int64_t start = QDateTime(QDate(2026, 12, 13), QTime(0, 0)).toSecsSinceEpoch();
    // 2000 rows in pages of 800 make 800, 800 and 400, hence three sections. The start is midnight
    // of the day in the lines, so every row counts.
    EXPECT_EQ(BuildAuditTrailReport(path, start, CReportDest::kScreen)->GetSectionCount(), 3u);
    EXPECT_EQ(BuildAuditTrailReport(path, start, CReportDest::kFile)->GetSectionCount(), 1u);
    EXPECT_EQ(BuildAuditTrailReport(dir.filePath("none").toStdString(), start, CReportDest::kScreen)
                  ->GetSectionCount(),
              1u)
        << "an unreadable log gives one empty table";
}

TEST_F(InstrumentDialogs, LogViewSettingsPersistAndOlderRecordsReadTheirFlags) {
    {
        // The inner block destroys this view before the next one is built, so the unticked box has
        // to reach the second view through something that outlasts the first.
        CInstLogView view(log, config, 0x07);
        view.CategoryBox(NInstLog::eCalibration)->setChecked(false);
    }
    CInstLogView again(log, config, 0x07);
    EXPECT_FALSE(again.CategoryBox(NInstLog::eCalibration)->isChecked());
    EXPECT_TRUE(again.CategoryBox(NInstLog::eAnalysis)->isChecked());

    // A version-2 record: the destination, four flags, no pattern.
    CReportDest dest;
    dest.kind = CReportDest::kPrinter;
    COutStream out;
    out.Put(uint8_t{2});
    dest.Write(out);
    // Each flag takes 16 bits. The record carries four of them for six categories, and the two it
    // lacks read as 0, not as the default of 1.
    for (uint16_t f : {1, 0, 1, 1}) out.PutU16(f);
    const std::vector<uint8_t> bytes = out.Take();
    CInstLogViewSettings settings;
    CInStream in(bytes.data(), bytes.size());
    ASSERT_NE(settings.Read(in), 0);
    EXPECT_EQ(settings.shown, (std::array<uint16_t, 6>{1, 0, 1, 1, 0, 0}));
    EXPECT_EQ(settings.dest.kind, CReportDest::kPrinter);
    // Cut short: defaults, nothing half read.
    CInstLogViewSettings cut;
    // One byte less cuts the last flag in half. The destination and three flags could still be
    // read, yet Read must return 0 and leave all six flags at their default of 1, which shows that
    // it stores nothing before the whole record has been read.
    CInStream shortIn(bytes.data(), bytes.size() - 1);
    EXPECT_EQ(cut.Read(shortIn), 0);
    EXPECT_EQ(cut.shown, (std::array<uint16_t, 6>{1, 1, 1, 1, 1, 1}));
}

TEST_F(InstrumentDialogs, TheStartUpShowsTheAddressAndItsIpSetUpConfiguresAndSendsIt) {
    CCommPhysicalLocal desk, inst;
    CCommDataLink link(&desk);
    CInstInitStartup startup(&link, nullptr, config.get());
    // Tells the start-up which controls of the configuration form belong to it: the address label
    // and the IP set-up button. RunInstConfig6573Dialog receives only the configuration, so the
    // start-up takes part through that and must be alive while the form is open.
    startup.SetConfigFormControls({kCtlConfigAddress, kCtlConfigIpSetup, 0});
    QString shownAddress;
    bool buttonEnabled = false;
    QTimer::singleShot(0, qApp, [&] {
        QWidget* w = OpenWindowWith(kCtlConfigVolCorr);
        ASSERT_NE(w, nullptr);
        shownAddress = Control<QLabel>(w, kCtlConfigAddress)->text();
        buttonEnabled = Control<QWidget>(w, kCtlConfigIpSetup)->isEnabled();
        Control<QAbstractButton>(w, 2)->click();
    });
    RunInstConfig6573Dialog(*config);
    // TCPAddr has not been stored yet, as the check after the refused call shows, so the label is
    // displaying a default.
    EXPECT_EQ(shownAddress, "192.168.77.101");
    EXPECT_TRUE(buttonEnabled);
    // The IP set-up dialog opens on what the controller reported (nothing here: 0.0.0.0).
    CIpSetupDlg ip(nullptr, startup);
    QTimer::singleShot(0, qApp, [&] { ip.OnOK(); });
    ASSERT_TRUE(ip.RunModal());
    EXPECT_EQ(ip.address, (std::array<uint16_t, 4>{0, 0, 0, 0}));
    // A quad outside 0-255 is neither configured nor sent.
    EXPECT_FALSE(startup.ApplyIPData({10, 0, 0, 256}, {255, 255, 255, 0}));
    EXPECT_EQ(config->ReadSetting("TCPAddr", ""), "");
    EXPECT_TRUE(startup.ApplyIPData({10, 0, 0, 7}, {255, 255, 255, 0}));
    // TCPAddr was still empty after the refused call, so the four numbers are checked before
    // anything is stored. The accepted ones are stored as text joined by dots.
    EXPECT_EQ(config->ReadSetting("TCPAddr", ""), "10.0.0.7");
}

// The file list report over a folder whose attribute cache knows two of three files: one a
// document with a state, one a plain file with a description; the third unknown to the cache.
class FileListReport : public ::testing::Test {
protected:
    FileListReport() {
        App();
        folder = dir.path().toStdString();
        for (const char* name : {"a.smp", "b.txt", "c.smp"}) {
            std::ofstream(folder + "/" + name) << "x";
            paths.push_back(CStr::FromUtf8(folder + "/" + name));
        }
        // As the expected rows show, attribute 3 carries a document's state and attribute 4 the
        // description. The plain file gets only a description.
        CFAttrGroup document;
        document.SetAttribute(3, CStr(u"2"));
        document.SetAttribute(4, CStr(u"quartz"));
        CFAttrGroup plain;
        plain.SetAttribute(4, CStr(u"notes"));
        // The cache is fetched by the first file's path but takes entries for both files, as they
        // lie in the same folder. The third file is left out on purpose.
        CFAttrCache* cache = manager.GetAttributeCache(CFileSpec(paths[0]));
        cache->SetFileEntry(CFileSpec(paths[0]), document, stamp);
        cache->SetFileEntry(CFileSpec(paths[1]), plain, stamp);
    }
    // The document rules and the delivery callback are static, so they are cleared here; otherwise
    // they would carry over into the next test.
    ~FileListReport() override {
        CFileListReport::SetDocumentRules({});
        CInstLogView::SetReportDelivery(nullptr);
    }
    // Returns the first table of the first section, or null if there is no section or no table in
    // it. The cast is needed because a section can hold items of other kinds.
    static CReportTableData* Table(const CReportModel& model) {
        CReportTypeData* section = model.GetSection(0);
        for (size_t i = 0; section && i < section->GetItemCount(); ++i)
            if (auto* t = dynamic_cast<CReportTableData*>(section->GetItem(i))) return t;
        return nullptr;
    }
    // Two functions make up the rules: the first decides by path whether a file is a document, the
    // second turns its state number into the text of the last column.
    static void RulesForSamples() {
        CFileListReport::SetDocumentRules(
            {[](const CStr& path) { return path.ToQString().endsWith(".smp"); },
             [](int32_t state) { return CStr::FromUtf8("state " + std::to_string(state)); }});
    }

    QTemporaryDir dir;
    std::string folder;
    std::vector<CStr> paths;
    CFileManager manager{CStr(u"6573")};
    // A fixed moment unlike the time at which the files are really written, so a row showing it
    // proves that the date came from the cache and not from the disk.
    const int64_t stamp = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)).toSecsSinceEpoch();
};

TEST_F(FileListReport, RowsCarryTheCachedStampDescriptionAndTheDocumentsState) {
    RulesForSamples();
    auto model = CFileListReport::Build(CStr(u"List Files"), paths, &manager);
    CReportTableData* table = Table(*model);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->GetColumnCount(), 6u);
    // The expected date and time are formatted by CDateTime as well, so the comparison does not
    // depend on the time zone or the date format in use.
    CDateTime when;
    when.SetTime(stamp);
    const std::vector<std::vector<std::string>> expected = {
        {"1", "a.smp", when.GetDateText().ToUtf8(), when.GetTimeText().ToUtf8(), "quartz",
         "state 2"},
        {"2", "b.txt", when.GetDateText().ToUtf8(), when.GetTimeText().ToUtf8(), "notes", ""},
        // Unknown to the cache: listed, with no stamp; a document without a state reads as 0.
        {"3", "c.smp", "", "", "", "state 0"}};
    for (size_t c = 0; c < 6; ++c) {
        STableColumnInfo* column = table->GetColumn(c);
        EXPECT_TRUE(column->IsVisible()) << c;
        // With the state column visible each column keeps its standard width; the next test covers
        // the widths when that column is hidden.
        EXPECT_EQ(column->m_width, CFileListReport::kWidths[c]) << c;
        ASSERT_EQ(column->GetRowCount(), 3u) << c;
        for (size_t r = 0; r < 3; ++r)
            EXPECT_EQ(column->GetCellText(r).ToUtf8(), expected[r][c]) << r << "," << c;
    }
    // The flags may hold other bits too, so the mask singles out the alignment before comparing.
    EXPECT_EQ(table->GetColumn(0)->m_flags & STableColumnInfo::kAlignMask,
              STableColumnInfo::kAlignRight);
    EXPECT_EQ(table->GetColumn(1)->m_flags & STableColumnInfo::kAlignMask,
              STableColumnInfo::kAlignLeft);
}

TEST_F(FileListReport, WithoutDocumentsTheStateColumnGoesAndItsRoomIsShared) {
    // The pass without rules must come first, because rules once set stay set. The second pass has
    // rules that accept no file, which must give the same result; the state function may be null
    // there since there is no document to ask it about.
    for (bool rules : {false, true}) {
        if (rules) CFileListReport::SetDocumentRules({[](const CStr&) { return false; }, nullptr});
        auto model = CFileListReport::Build(CStr(u"List Files"), paths, &manager);
        CReportTableData* table = Table(*model);
        ASSERT_NE(table, nullptr);
        EXPECT_FALSE(table->GetColumn(5)->IsVisible());
        // Hiding the state column gives its width to the two columns with free text, the file name
        // and the description, which end up equal.
        EXPECT_EQ(table->GetColumn(1)->m_width, 250);
        EXPECT_EQ(table->GetColumn(4)->m_width, 250);
    }
}

TEST_F(FileListReport, AnEmptyListGivesAnEmptyTableAndNoDefaultFolder) {
    auto model = CFileListReport::Build(CStr(u"List Files"), {}, &manager);
    CReportTableData* table = Table(*model);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetColumn(0)->GetRowCount(), 0u);
    // The default file is named "List" and placed in the folder of the listed files. With no files
    // there is no folder to take, so the result is empty.
    EXPECT_TRUE(CFileListReport::DefaultFile({}).IsEmpty());
    EXPECT_EQ(CFileListReport::DefaultFile(paths).GetFullPath().ToUtf8(), folder + "/List");
}

TEST_F(FileListReport, TheReportGoesToTheCallersDestinationNamedList) {
    RulesForSamples();
    std::unique_ptr<CReportModel> delivered;
    CReportDest seen;
    // The callback keeps the report and the destination for the checks below. It refers to local
    // variables, which is acceptable because the fixture's destructor removes it before another
    // test can deliver anything.
    CInstLogView::SetReportDelivery([&](std::unique_ptr<CReportModel> m, const CReportDest& d) {
        delivered = std::move(m);
        seen = d;
    });
    CReportDest dest;
    dest.kind = CReportDest::kFile;
    dest.SetFilePath(CStr::FromUtf8(folder + "/out/*.rep"));
    // The constructor does all the work: it builds the report and delivers it before returning, so
    // the temporary object can be dropped at once. It changes "*.rep" to "List" in its own copy of
    // the destination and keeps the folder.
    CFileListReport(CStr(u"List Files"), paths, dest, &manager);
    ASSERT_NE(delivered, nullptr);
    EXPECT_EQ(seen.kind, CReportDest::kFile);
    EXPECT_EQ(seen.GetFile().GetFullPath().ToUtf8(), folder + "/out/List");
    EXPECT_EQ(dest.GetFile().GetFullPath().ToUtf8(), folder + "/out/*.rep") << "caller's kept";
    EXPECT_EQ(Table(*delivered)->GetColumn(0)->GetRowCount(), 3u);
}

TEST(BoardInventoryDialog, TheChoiceShowsTheBackplaneFirstThenEachSlotWithItsOwnFields) {
    App();
    RegisterInstrumentDialogs();
    // Sixteen records, of which only 0 and 2 are filled in. Record 0 is the backplane, with model
    // and serial number; record 2 is marked as a slot and has a base address and block size in
    // their place.
    std::vector<CInstInitStartup::SBoardRecord> boards(16);
    boards[0].version = 3;
    boards[0].part = "200-1234";
    boards[0].model = "6573";
    boards[0].serial = "0777";
    boards[2].slot = true;
    boards[2].version = 1;
    boards[2].date = "010203";
    boards[2].baseAddress = 0xABCDEF;
    boards[2].blockSize = 0x0A;
    CConfigBoardID dlg(nullptr, boards);
    // A modeless dialog returns at once, so the test can work on its controls directly without a
    // queued callback.
    ASSERT_TRUE(dlg.CreateModeless());
    QWidget* w = dlg.GetWnd();
    ASSERT_NE(w, nullptr);
    const auto text = [w](unsigned id) {
        return GetWindowText(FindControl(w, static_cast<int>(id)));
    };
    auto* choice = qobject_cast<QComboBox*>(FindControl(w, kCtlBoardChoice));
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->count(), 16);
    EXPECT_EQ(text(kCtlBoardVersion), "3");
    EXPECT_EQ(text(kCtlBoardPart), "200-1234");
    EXPECT_EQ(text(kCtlBoardValue1), "6573");
    EXPECT_EQ(text(kCtlBoardValue2), "0777");
    // Changing the index emits its signal synchronously, so the fields are already refilled when
    // the next line reads them.
    choice->setCurrentIndex(2);
    EXPECT_EQ(text(kCtlBoardDate), "010203");
    // The backplane's part number was in this field a moment ago; it has to be cleared, not left
    // standing, when the chosen board has none.
    EXPECT_EQ(text(kCtlBoardPart), "") << "slot 2 has no part number";
    // The two value fields are shared: model and serial number for the backplane, address and
    // block size for a slot. Numbers are padded to a fixed width, so 0xABCDEF shows eight digits
    // and 0x0A two, and the label changes along with them.
    EXPECT_EQ(text(kCtlBoardValue1), "0x00ABCDEF");
    EXPECT_EQ(text(kCtlBoardValue2), "0x0A");
    EXPECT_EQ(text(kCtlBoardLabel1).toStdString(),
              CStr::CStrFromResource(kMsgBoardBaseAddress).ToUtf8());
}

namespace {
// Takes the place of the real test runner: it starts nothing and only notes the number of each
// schedule entry it was asked to run, in order.
class CountingRunner : public ISchedDiagRunner {
public:
    void StartScheduledRun(CInstrumentSystemBase&, CScrScheduleDiagnosticData&,
                           int entry) override {
        started.push_back(entry);
    }
    std::vector<int> started;
};
}  // namespace

TEST_F(InstrumentDialogs, ScheduledTestsAnnouncementStartsOnOkSkipsOnCancelOrStartsAfterAMinute) {
    // Two separate clocks are replaced. This one drives the one-shot timers and moves only by
    // Advance; the one set through CDateTime gives the time of day and stays at 08:30 on 10 June
    // 2026 throughout, so the schedule entry remains due.
    CTimeManualClock clock(1000);
    CTimeScopedClock scoped(clock);
    CDateTime::SetClock([]() {
        std::tm tm{};
        // Years count from 1900 and months from 0, so 126 and 5 mean June 2026. The -1 further
        // down lets mktime work out whether daylight saving time applies.
        tm.tm_year = 126;
        tm.tm_mon = 5;
        tm.tm_mday = 10;
        tm.tm_hour = 8;
        tm.tm_min = 30;
        tm.tm_isdst = -1;
        return static_cast<int64_t>(std::mktime(&tm));
    });
    // Declared before the system that is given its address, so it is destroyed after it.
    CountingRunner runner;
    CInstrumentSystemBase system(std::make_shared<CInstrumentComBase>());
    system.SetConfig(config, 0);
    system.CreateDiagnosticRecords(folder + "/userdiag");
    system.SetScheduledDiagnostics(&runner);
    SScheduleEntry& daily = system.GetSchedule()->GetEntry(2);
    // Allows the entry to run from 08:00 to 09:00, in seconds since midnight; the fixed 08:30 lies
    // inside.
    daily.start = CScrScheduleDiagnosticData::TimeOfDayValue(8 * 3600);
    daily.end = CScrScheduleDiagnosticData::TimeOfDayValue(9 * 3600);
    daily.files = {CFileSpec(CStr::FromUtf8(folder + "/leak.SVT"))};

    // Clears the entry's run flag before each check, so that the same entry can be announced
    // again; the test needs three announcements from one entry. It returns the window that
    // CheckSchedule opened, or null.
    const auto announce = [&]() -> QDialog* {
        system.GetSchedule()->SetRunFlag(2, false);
        system.CheckSchedule();
        return OpenSchedStartOrNotWindow();
    };
    const auto press = [](QDialog* w, QDialogButtonBox::StandardButton which) {
        auto* box = w->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box->button(which), Qt::LeftButton);
        QCoreApplication::processEvents();
    };

    QDialog* w = announce();
    ASSERT_NE(w, nullptr);
    auto* text = w->findChild<QPlainTextEdit*>("ctl1007");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->toPlainText().contains("leak.SVT"));
    // Being modeless is what lets CheckSchedule return while the window is still open, so the
    // instrument's other work can go on.
    EXPECT_FALSE(w->isModal());
    press(w, QDialogButtonBox::Cancel);
    EXPECT_TRUE(runner.started.empty());
    EXPECT_EQ(OpenSchedStartOrNotWindow(), nullptr);
    EXPECT_EQ(system.OpenAnnouncementCount(), 0u);

    w = announce();
    ASSERT_NE(w, nullptr);
    press(w, QDialogButtonBox::Ok);
    EXPECT_EQ(runner.started, std::vector<int>{2});
    EXPECT_EQ(OpenSchedStartOrNotWindow(), nullptr);

    ASSERT_NE(announce(), nullptr);
    // 601 steps of 100 ms make 60.1 seconds, just over the minute. Time passes only here, and Tick
    // has to be called by hand to fire the timers that have come due.
    for (int i = 0; i < 601; ++i) {
        clock.Advance(100);
        CTimeOneShot::Tick();
    }
    // The first 2 came from the OK press, the second from the timeout. The cancelled announcement
    // added none.
    EXPECT_EQ(runner.started, (std::vector<int>{2, 2}));
    EXPECT_EQ(OpenSchedStartOrNotWindow(), nullptr);
    // The timer clock is put back by its scoped object, but this one is a static function and must
    // be reset by hand, or later tests would stay at 08:30.
    CDateTime::SetClock(nullptr);
}

// The Add Analyzer dialog: a refused entry keeps it open with the reason and writes nothing; a
// good one closes it with the new unit written.
TEST(AddAnalyzerDialog, ARefusedEntryStaysOpenWithItsReasonAGoodOneWritesTheUnit) {
    App();
    QTemporaryDir dir;
    CProfileFile profile(CStr::FromQString(dir.filePath(QStringLiteral("6573.INI"))));
    CAddAnalyzerDialog dialog(nullptr, profile);
    // Shown without an event loop of its own, so that keys can be sent and the state read between
    // two attempts in the same dialog.
    dialog.show();
    EXPECT_EQ(dialog.AddressField()->text(), QStringLiteral("192.168.77.101"));
    QTest::keyClicks(dialog.SerialField(), QStringLiteral("M1"));
    // The field opens with a default address, so it is selected first; the typed text then
    // replaces it and does not get appended.
    dialog.AddressField()->selectAll();
    QTest::keyClicks(dialog.AddressField(), QStringLiteral("127.0.0"));
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.ErrorLabel()->isHidden());
    EXPECT_TRUE(dialog.ErrorLabel()->text().contains(QStringLiteral("address")));
    // 0 means that no unit has been added, since the units count from 1. The profile is read as
    // well, to show that the refusal left the list of units unwritten.
    EXPECT_EQ(dialog.AddedUnit(), 0);
    CStr units;
    profile.ReadString(CStr(u"private"), CStr(u"Units"), units, 8, CStr());
    EXPECT_TRUE(units.IsEmpty());

    // Adds the missing fourth part to the text that is already there, which works only because a
    // refusal leaves the entry as typed with the cursor at its end.
    QTest::keyClicks(dialog.AddressField(), QStringLiteral(".1"));
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.AddedUnit(), 1);
    CStr address;
    profile.ReadString(CStr(u"Unit 1"), CStr(u"TCPAddr"), address, 20, CStr());
    EXPECT_EQ(address.ToUtf8(), "127.0.0.1");
}

// The report of the log gives the date, the time and the category what they need and the
// message the rest of the line (in hundredths of an inch), inside the table.
TEST_F(InstrumentDialogs, TheLogReportGivesItsMessagesTheRestOfTheLine) {
    log->AddEntry(NInstLog::eMessage, CDateTime(),
                  CStr(u"Evacuation complete on Halvicon 1 (serial number DEMO1), port 2."), false);
    CInstLogView view(log, config, 0x07);
    auto model = view.PrintLog(0);
    ASSERT_EQ(model->GetSectionCount(), 1u);
    CReportTypeData* section = model->GetSection(0);
    CReportTableData* table = nullptr;
    // Stops at the first table; other items in the section give null from the cast and are passed
    // over.
    for (size_t i = 0; i < section->GetItemCount() && !table; ++i)
        table = dynamic_cast<CReportTableData*>(section->GetItem(i));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->GetColumnCount(), 4u);
    int32_t total = 0;
    // The table may be wider than its columns but not narrower, or the end of the message would
    // fall outside it.
    for (size_t c = 0; c < 4; ++c) total += table->GetColumn(c)->m_width;
    EXPECT_LE(total, table->GetRect().Width());
    // Four inches for the message: a line of the log reads as a line.
    EXPECT_GE(table->GetColumn(3)->m_width, 400);
    // The first three columns hold short texts of a known length, so each must stay under 1.2
    // inches and leave the rest to the message.
    for (size_t c = 0; c < 3; ++c) EXPECT_LT(table->GetColumn(c)->m_width, 120) << c;
}
