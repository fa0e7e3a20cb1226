// Scheduled diagnostics: the stored schedule, when a schedule is due, how long the system waits
// before looking again, the once-per-window announcement and what the announcement does when it
// is answered or left alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

#include "desktop/core/datetime.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/core/str.h"
#include "desktop/core/tests/saved_env.h"
#include "desktop/instrument/inst_system.h"
#include "desktop/instrument/sched_diag_data.h"
#include "desktop/instrument/sched_start_dlg.h"
#include "test_support.h"

using namespace instrtest;

namespace {

// LocalOnDay time on a June day (no change of summer time near it).
int64_t LocalOnDay(int day, int h, int m, int s = 0) {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 5;
    tm.tm_mday = day;
    tm.tm_hour = h;
    tm.tm_min = m;
    tm.tm_sec = s;
    // With -1, mktime itself decides whether summer time applies, so the hours are local
    // wall-clock hours in whatever zone the test runs.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

// Passes seconds since midnight, so 9:30 goes in as 34200, and returns the form in which an entry
// keeps its start and end.
int64_t TimeOfDayAt(int h, int m) {
    return CScrScheduleDiagnosticData::TimeOfDayValue(h * 3600 + m * 60);
}

class RecordingRunner : public ISchedDiagRunner {
public:
    void StartScheduledRun(CInstrumentSystemBase&, CScrScheduleDiagnosticData& schedule,
                           int entry) override {
        started.push_back(entry);
        // Counted during the call, because a once-only entry is emptied soon afterwards.
        files = schedule.GetScriptCount(entry);
    }
    std::vector<int> started;
    size_t files = 0;
};

// Gives each test a fresh system with an empty schedule of four entries: 0 is monthly, 1 weekly, 2
// daily and 3 once only. Two clocks are in play: now is the time of day that schedules are
// compared with, while clock drives running timers. Moving one does not move the other.
class SchedDiagTest : public ::testing::Test {
protected:
    SSavedEnv m_savedXdg;
    SchedDiagTest() : profile(CStr::FromUtf8(dir.File("6573.ini"))) {
        m_savedXdg = SetEnvSaved("XDG_CONFIG_HOME", dir.File("config"));
        CInstConfigBase::SetTokenFolder(dir.File("tokens"));
        SetMessageSink(sink);
        // These names serve both as folder names under userdiag and as the frequency shown in an
        // announcement.
        for (unsigned i = 0; i < 4; ++i)
            StringTable::Set(2800 + i, CStr::FromUtf8(std::string("Freq") + char('0' + i)));
        StringTable::Set(2810, CStr::FromUtf8("%s due: %s in %d minute"));
        // The clock reads the member on each call, so a test changes the time simply by assigning
        // now.
        CDateTime::SetClock([this]() { return now; });
        CInitStartupType::ResetAll();
        system = std::make_unique<CInstrumentSystemBase>(std::make_shared<CInstrumentComBase>());
        config = std::make_shared<CInstConfigBase>(1, profile, dir.Path(), "6573");
        std::filesystem::create_directories(config->GetHardwareDir());
        // The configuration goes in before the records are created, since it supplies the path of
        // the schedule file.
        system->SetConfig(config, 0);
        system->CreateDiagnosticRecords(dir.File("userdiag"));
        system->SetScheduledDiagnostics(&runner);
    }
    ~SchedDiagTest() override {
        // The system goes first, while the clock, sink and folders it was built with are still in
        // place.
        system.reset();
        CInitStartupType::ResetAll();
        // The installed clock captures this fixture, so it must not outlive it.
        CDateTime::SetClock(nullptr);
        SetMessageSink(nullptr);
        CInstConfigBase::SetTokenFolder("");
        RestoreEnv(m_savedXdg);
    }
    CScrScheduleDiagnosticData& Schedule() { return *system->GetSchedule(); }
    // Changes only the record in memory and replaces the entry's files with a single one. A test
    // that needs the change on disk has to call Save itself.
    void SetEntry(int n, int h0, int m0, int h1, int m1) {
        SScheduleEntry& e = Schedule().GetEntry(n);
        e.start = TimeOfDayAt(h0, m0);
        e.end = TimeOfDayAt(h1, m1);
        e.files = {CFileSpec(CStr::FromUtf8(dir.File("a.SVT")))};
    }
    // The schedule as the file holds it.
    std::unique_ptr<CScrScheduleDiagnosticData> Stored() {
        auto stored =
            std::make_unique<CScrScheduleDiagnosticData>(config->GetScheduleFileSpec(), "");
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
        EXPECT_TRUE(stored->Open());
        return stored;
    }
    // Runs one check directly at the given time instead of waiting for the schedule timer to fire.
    void CheckAt(int64_t t) {
        now = t;
        system->CheckSchedule();
    }

    // Members are initialised in this order, and profile takes its path from dir, so dir has to
    // stay ahead of it.
    TempDir dir;
    LinkClock clock;
    CProfileFile profile;
    std::shared_ptr<CScriptedMessageSink> sink = std::make_shared<CScriptedMessageSink>();
    int64_t now = LocalOnDay(10, 12, 0);
    RecordingRunner runner;
    std::shared_ptr<CInstConfigBase> config;
    std::unique_ptr<CInstrumentSystemBase> system;
};

TEST_F(SchedDiagTest, StoredFormRoundTripsAndABadRecordReadsAsDefaults) {
    CScrScheduleDiagnosticData empty("", "");
    qvx::CByteWriter out;
    empty.Write(out);
    // Without files the record takes 113 bytes: one leading byte, 26 for each of the four entries
    // and eight for the remaining settings.
    EXPECT_EQ(out.Size(), 1u + 4 * 26 + 8);
    EXPECT_EQ(empty.GetDataSize(), out.Size());
    EXPECT_EQ(CScrScheduleDiagnosticData::TimeOfDay(empty.GetEntry(2).start), 0);
    EXPECT_EQ(empty.GetEntry(2).promptMinutes, 15);

    SetEntry(1, 8, 0, 9, 30);
    Schedule().GetEntry(1).files.push_back(CFileSpec(CStr::FromUtf8(dir.File("b.SVT"))));
    Schedule().GetEntry(1).promptEnabled = 1;
    Schedule().GetEntry(1).promptMinutes = 45;
    Schedule().SetRunFlag(1, true);
    Schedule().SetWeekDay(3);
    Schedule().SetMonthDay(30);
    Schedule().SetSelectedFreq(2);
    ASSERT_TRUE(Schedule().Save());
    // A successful save leaves no .new file beside the schedule.
    EXPECT_FALSE(std::filesystem::exists(config->GetScheduleFileSpec() + ".new"));
    auto stored = Stored();
    const SScheduleEntry& e = stored->GetEntry(1);
    ASSERT_EQ(e.files.size(), 2u);
    EXPECT_EQ(e.files[1].GetFullPath().ToUtf8(), dir.File("b.SVT"));
    EXPECT_EQ(e.end, Schedule().GetEntry(1).end);
    EXPECT_EQ(e.promptMinutes, 45);
    EXPECT_TRUE(stored->IsPromptEnabled(1));
    EXPECT_TRUE(stored->GetRunFlag(1));
    EXPECT_FALSE(stored->GetRunFlag(0));
    EXPECT_EQ(stored->GetWeekDay(), 3);
    EXPECT_EQ(stored->GetMonthDay(), 30);
    EXPECT_EQ(stored->GetSelectedFreq(), 2);

    // A cut record, and one that claims more files than it could hold, read as defaults.
    qvx::CByteWriter full;
    Schedule().Write(full);
    const std::vector<uint8_t> bytes = full.Bytes();
    for (std::vector<uint8_t> bad : {std::vector<uint8_t>(bytes.begin(), bytes.end() - 3), [&] {
                                         auto b = bytes;
                                         b[1 + 16 + 3] = 0x7F;  // entry 0's file count
                                         return b;
                                     }()}) {
        CScrScheduleDiagnosticData read("", "");
        qvx::CByteReader in(bad.data(), bad.size());
        EXPECT_EQ(read.Read(in), 0);
        // The damaged bytes come from a record with two files in entry 1 and week day 3. An empty
        // result with week day 0 therefore shows that nothing read before the failure is kept.
        EXPECT_TRUE(read.IsEmpty());
        EXPECT_EQ(read.GetWeekDay(), 0);
    }
}

TEST_F(SchedDiagTest, RecordsAreMadeOnceAndTheFoldersOfEveryFrequencyExist) {
    EXPECT_TRUE(std::filesystem::exists(config->GetScheduleFileSpec()));
    for (int f = 0; f < 4; ++f)
        EXPECT_TRUE(std::filesystem::is_directory(dir.File("userdiag/Freq" + std::to_string(f))));
    Schedule().SetSelectedFreq(1);
    // The folder follows the selected frequency and ends in a slash.
    EXPECT_EQ(Schedule().GetFolder(), dir.File("userdiag/Freq1/"));
    SetEntry(2, 8, 0, 9, 0);
    ASSERT_TRUE(Schedule().Save());
    // The setup has already created the records once. This second call finds the saved file and
    // must bring entry 2 back from it.
    system->CreateDiagnosticRecords(dir.File("userdiag"));
    EXPECT_EQ(Schedule().GetScriptCount(2), 1u)
        << "an existing schedule file is read, not replaced";
    EXPECT_FALSE(system->IsScheduleTimerRunning()) << "no check before the first busy change";
}

TEST_F(SchedDiagTest, DailyWindowWaitsAnnouncesOnceAndClearsAfterItsEnd) {
    SetEntry(2, 8, 0, 9, 0);
    CheckAt(LocalOnDay(10, 7, 30));
    // From 7:30 to the start at 8:00 is 30 minutes, below the one-hour limit, so the wait ends
    // exactly when the window opens.
    EXPECT_EQ(system->GetScheduleTimerMs(), 30u * 60 * 1000);
    CheckAt(LocalOnDay(10, 5, 0));
    EXPECT_EQ(system->GetScheduleTimerMs(), 3600000u) << "three hours become one";
    EXPECT_EQ(system->OpenAnnouncementCount(), 0u);

    CheckAt(LocalOnDay(10, 8, 30));
    ASSERT_EQ(system->OpenAnnouncementCount(), 1u);
    // While an announcement is open no further check is scheduled; answering it starts the timer
    // again.
    EXPECT_FALSE(system->IsScheduleTimerRunning());
    EXPECT_TRUE(Stored()->GetRunFlag(2)) << "the pending mark is saved with the announcement";
    // Declining starts no run but leaves the pending mark set, which is what keeps the 8:45 check
    // quiet.
    system->GetAnnouncement()->OnCancel();
    EXPECT_EQ(system->OpenAnnouncementCount(), 0u);
    EXPECT_TRUE(runner.started.empty());
    EXPECT_EQ(system->GetScheduleTimerMs(), 3600000u) << "every schedule pending: an hour";

    CheckAt(LocalOnDay(10, 8, 45));
    EXPECT_EQ(system->OpenAnnouncementCount(), 0u) << "not announced twice in one window";
    // The first check after the end removes the mark. Without that the next day's window would
    // count as already announced.
    CheckAt(LocalOnDay(10, 9, 1));
    EXPECT_FALSE(Schedule().GetRunFlag(2));
    // The start time itself belongs to the window, so 8:00 sharp is already due.
    CheckAt(LocalOnDay(11, 8, 0));
    EXPECT_EQ(system->OpenAnnouncementCount(), 1u) << "the next day's window";
}

TEST_F(SchedDiagTest, AWindowOverMidnightIsDueOnBothSidesAndAnnouncedOncePerNight) {
    // A start later than the end means that the window runs into the next day: 1:00 on the 11th
    // belongs to the window opened at 22:00 on the 10th.
    SetEntry(2, 22, 0, 2, 0);
    EXPECT_TRUE(system->IsScheduleDue(2, LocalOnDay(10, 23, 0)));
    EXPECT_TRUE(system->IsScheduleDue(2, LocalOnDay(11, 1, 0)));
    EXPECT_FALSE(system->IsScheduleDue(2, LocalOnDay(11, 2, 1)));
    EXPECT_FALSE(system->IsScheduleDue(2, LocalOnDay(10, 21, 59)));

    int announced = 0;
    // Checks every ten minutes across two nights. The mark has to survive midnight, or the same
    // night would be announced again, and has to go after 2:00, or the second night would be
    // missed.
    for (int64_t t = LocalOnDay(10, 20, 0); t < LocalOnDay(12, 6, 0); t += 600) {
        CheckAt(t);
        if (CSchedStartOrNotDlg* a = system->GetAnnouncement()) {
            ++announced;
            a->OnCancel();
        }
    }
    EXPECT_EQ(announced, 2);
}

TEST_F(SchedDiagTest, MonthlyAndWeeklySchedulesKeepToTheirDay) {
    SetEntry(0, 0, 0, 23, 59);
    Schedule().SetMonthDay(14);  // the 15th
    EXPECT_FALSE(system->IsScheduleDue(0, LocalOnDay(14, 12, 0)));
    // Noon lies within the entry's hours, but the day is wrong, so the check only sets the
    // one-hour wait.
    CheckAt(LocalOnDay(14, 12, 0));
    EXPECT_EQ(system->GetScheduleTimerMs(), 3600000u);
    EXPECT_EQ(system->OpenAnnouncementCount(), 0u);
    EXPECT_TRUE(system->IsScheduleDue(0, LocalOnDay(15, 12, 0)));

    std::tm tm{};
    const std::time_t day = static_cast<std::time_t>(LocalOnDay(10, 12, 0));
    localtime_r(&day, &tm);
    SetEntry(1, 0, 0, 23, 59);
    // The week day of the 10th is looked up and the schedule set to the day after. Days count from
    // Sunday as 0, and the remainder turns Saturday's 6 + 1 into 0.
    Schedule().SetWeekDay(static_cast<uint16_t>((tm.tm_wday + 1) % 7));
    EXPECT_FALSE(system->IsScheduleDue(1, LocalOnDay(10, 12, 0)));
    EXPECT_TRUE(system->IsScheduleDue(1, LocalOnDay(11, 12, 0)));
}

TEST_F(SchedDiagTest, UnansweredAnnouncementStartsTheTestsAfterAMinute) {
    SetEntry(2, 8, 0, 9, 0);
    CheckAt(LocalOnDay(10, 8, 30));
    CSchedStartOrNotDlg* a = system->GetAnnouncement();
    ASSERT_NE(a, nullptr);
    // Each file name is followed by a colon and a line break, and the last insert is the minutes
    // left, here 1.
    EXPECT_NE(a->GetText().ToUtf8().find("Freq2 due: " + dir.File("a.SVT") + " : \r\n in 1"),
              std::string::npos)
        << a->GetText().ToUtf8();
    // The two steps bracket the minute: nothing has started at 59.9 s, and at 60.1 s the run
    // begins as if it had been accepted.
    clock.Advance(59900);
    EXPECT_TRUE(runner.started.empty());
    clock.Advance(200);
    EXPECT_EQ(runner.started, std::vector<int>{2});
    EXPECT_EQ(system->OpenAnnouncementCount(), 0u);

    // 8:40 is still inside the window, so only the mark left by the run prevents a second
    // announcement.
    CheckAt(LocalOnDay(10, 8, 40));
    system->GetAnnouncement();
    EXPECT_EQ(system->OpenAnnouncementCount(), 0u) << "still pending after its run";
}

TEST_F(SchedDiagTest, OnceOnlyScheduleIsClearedAfterItsAnnouncement) {
    SetEntry(3, 8, 0, 9, 0);
    CheckAt(LocalOnDay(10, 8, 30));
    ASSERT_NE(system->GetAnnouncement(), nullptr);
    // Accepting starts the run at once, without the timer clock moving.
    system->GetAnnouncement()->OnOK();
    EXPECT_EQ(runner.started, std::vector<int>{3});
    EXPECT_EQ(runner.files, 1u) << "the tests were handed over before the schedule was cleared";
    EXPECT_EQ(Schedule().GetScriptCount(3), 0u);
    EXPECT_FALSE(Schedule().GetRunFlag(3));
    // The cleared entry must reach the file too, since an existing schedule file is read at the
    // next start and would bring the finished tests back.
    auto stored = Stored();
    EXPECT_EQ(stored->GetScriptCount(3), 0u);
    EXPECT_EQ(CScrScheduleDiagnosticData::TimeOfDay(stored->GetEntry(3).end), 0);
    EXPECT_EQ(stored->GetEntry(3).promptMinutes, 15);
}

TEST_F(SchedDiagTest, NothingIsAnnouncedWhileBusyOrWithoutAScheduledRunner) {
    SetEntry(2, 8, 0, 9, 0);
    // The time is set without a check, so that the examination comes from the busy change itself.
    now = LocalOnDay(10, 8, 30);
    config->BeginBusy();
    EXPECT_EQ(system->OpenAnnouncementCount(), 0u);
    EXPECT_FALSE(Schedule().GetRunFlag(2)) << "not marked: announced once the analyzer is idle";
    config->EndBusy();  // the idle notifier examines the schedule
    EXPECT_EQ(system->OpenAnnouncementCount(), 1u);

    system->GetAnnouncement()->Close();
    // Removing the mark by hand makes the window count as unannounced again, so the missing runner
    // is the only reason left for silence at 8:31.
    Schedule().SetRunFlag(2, false);
    system->SetScheduledDiagnostics(nullptr);
    CheckAt(LocalOnDay(10, 8, 31));
    EXPECT_EQ(system->OpenAnnouncementCount(), 0u);
    EXPECT_FALSE(Schedule().GetRunFlag(2));
}

TEST_F(SchedDiagTest, EditingSavesOnOkAndRereadsOnCancel) {
    bool ok = true;
    // The hook makes the same edits each time and holds ok by reference, so one hook plays both
    // the OK and the Cancel answer.
    CScrScheduleDiagnosticData::SetEditDialog([&](CScrScheduleDiagnosticData& record) {
        record.GetEntry(2).files = {CFileSpec(CStr::FromUtf8(dir.File("x.SVT")))};
        record.GetEntry(2).start = TimeOfDayAt(8, 0);
        record.GetEntry(2).end = TimeOfDayAt(23, 0);
        return ok;
    });
    now = LocalOnDay(10, 6, 0);
    system->OnEditSchedule();
    EXPECT_EQ(Stored()->GetScriptCount(2), 1u);
    // The new start is two hours away, which is cut to the one-hour limit.
    EXPECT_EQ(system->GetScheduleTimerMs(), 3600000u) << "examined after the editor closed";

    ok = false;
    // The file is saved without scripts first. After the cancelled edit puts x.SVT into the
    // record, only rereading the file can bring the count back to 0.
    Schedule().GetEntry(2).files.clear();
    ASSERT_TRUE(Schedule().Save());
    system->OnEditSchedule();
    EXPECT_EQ(Schedule().GetScriptCount(2), 0u) << "the edits were dropped";
    // The hook is process-wide and refers to locals of this test, so it is removed before they go
    // out of scope.
    CScrScheduleDiagnosticData::SetEditDialog(nullptr);
}

}  // namespace
