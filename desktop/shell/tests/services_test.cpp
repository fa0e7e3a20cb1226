// Option flags, model features, idle queues, window placement, crash reports, single instance and
// the restricted options.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "desktop/core/profile.h"
#include "desktop/core/subset_options.h"
#include "desktop/shell/crash_handler.h"
#include "desktop/shell/option_keys.h"
#include "desktop/shell/restricted_options.h"
#include "desktop/shell/single_instance.h"
#include "desktop/shell/window_placement.h"
#include "shell_test_support.h"

namespace {

// Turns each notification into a line such as "b:6=1" (name, index, state). Several recorders can
// share one vector, so the log shows the order in which observers were told as well as what they
// were told. No test registers a recorder by hand: being alive is enough to be told, and going out
// of scope ends it.
struct CRecorder : COptionKeyNotify {
    CRecorder(std::vector<std::string>& log, std::string name) : m_log(log), m_name(name) {}
    void OnOptionKeyChanged(int index, int state) override {
        m_log.push_back(m_name + ":" + std::to_string(index) + "=" + std::to_string(state));
    }
    // Held by reference, so the vector has to be declared before the recorder and outlive it.
    std::vector<std::string>& m_log;
    std::string m_name;
};

TEST(OptionKeys, EveryIndexIsCheckedOnSetClearAndQuery) {
    // The flags are shared by the whole process, so a test clears them first instead of depending
    // on what ran before it.
    ResetOptionKeys();
    std::vector<std::string> log;
    CRecorder rec(log, "r");
    // -1 and 28 sit just outside the two ends. The loop further down needs every index below
    // kOptionKeyCount to be accepted, so the two together keep the table at 28 entries or fewer.
    for (int index : {-1000, -1, 28, 29, 1000}) {
        EXPECT_FALSE(SetOptionKey(index)) << index;
        EXPECT_FALSE(ClearOptionKey(index)) << index;
        EXPECT_FALSE(IsOptionKeySet(index)) << index;
    }
    EXPECT_TRUE(log.empty()) << "an index outside the table tells nobody";
    for (int index = 0; index < kOptionKeyCount; ++index) {
        EXPECT_TRUE(SetOptionKey(index));
        EXPECT_TRUE(IsOptionKeySet(index)) << index;
        EXPECT_TRUE(ClearOptionKey(index));
        EXPECT_FALSE(IsOptionKeySet(index)) << index;
    }
    // One set and one clear per valid index give two entries each; the queries add nothing.
    EXPECT_EQ(log.size(), 2u * kOptionKeyCount);
}

TEST(OptionKeys, NewestObserverFirstAndEverySetIsTold) {
    ResetOptionKeys();
    std::vector<std::string> log;
    CRecorder first(log, "a");
    {
        CRecorder second(log, "b");
        SetOptionKey(6);
        SetOptionKey(6);  // already set: still told
    }
    ClearOptionKey(6);
    // Each of the two sets reaches b and then a. By the time of the clear the inner scope has
    // destroyed b, so a alone hears it.
    EXPECT_EQ(log, (std::vector<std::string>{"b:6=1", "a:6=1", "b:6=1", "a:6=1", "a:6=0"}));
}

TEST(OptionKeys, ModelSetupFlagsAndFamilies) {
    ResetOptionKeys();
    ResetSubsetOptions();
    SetupModelOptions();
    SetupModelFlags();
    for (int i = 0; i < kOptionKeyCount; ++i) {
        // Checks the clear flags as well as the set ones: after set-up 0, 1 and 14 are on and
        // every other index must be off.
        EXPECT_EQ(IsOptionKeySet(i), i == 0 || i == 1 || i == 14) << i;
    }
    auto model = FindSubsetOptions(CStr(u"6573"));
    auto kestrin = FindSubsetOptions(CStr(u"Kestrin"));
    auto halvicon = FindSubsetOptions(CStr(u"Halvicon"));
    ASSERT_TRUE(model && kestrin && halvicon);
    EXPECT_EQ(GetCurrentSubsetOptions()->IsEnabled(1029), true);
    // The two names have to agree over the whole range, so a difference at an id that the samples
    // below leave out still shows.
    for (int32_t id = 1024; id <= 7185; ++id) {
        EXPECT_EQ(model->IsEnabled(id), kestrin->IsEnabled(id)) << id;
    }
    const std::vector<int32_t> on = {1029, 1030, 1031, 1032, 1037, 1041, 1045, 3072, 7181};
    // Mixes ids that are in the list with ids that are not; 1033, for example, is absent from it
    // and so must be off.
    for (int32_t id : {1024, 1029, 1033, 1037, 1041, 1045, 1054, 3072, 3073, 7168, 7181, 7184}) {
        const bool expected = std::find(on.begin(), on.end(), id) != on.end();
        EXPECT_EQ(model->IsEnabled(id), expected) << id;
    }
    EXPECT_TRUE(halvicon->IsEnabled(1051));
    EXPECT_TRUE(halvicon->IsEnabled(3075));
    EXPECT_FALSE(halvicon->IsEnabled(1029));
    EXPECT_EQ(model->GetValue(7185), 0);
    // Clears the flags of the first set-up so that kOptionServiceAtSetup is the only one set when
    // set-up runs again.
    ResetOptionKeys();
    SetOptionKey(kOptionServiceAtSetup);
    SetupModelFlags();
    EXPECT_TRUE(IsOptionKeySet(kOptionServiceMode)) << "flag 4 at set-up brings the service mode";
    // Keeps the service mode from staying on for later tests in the same process.
    ResetOptionKeys();
}

TEST(WindowPlacement, StoredValueRestoresAndDetachWritesVisibility) {
    // Qt needs its application object before the first QWidget is constructed.
    TestApp();
    CScratch dir;
    const CStr ini = dir.FileSpec("p.INI");
    // The text holds eleven numbers: visibility comes first, and the last four are the left, top,
    // right and bottom edges.
    CProfileFile(ini).WriteString(CStr(u"private"), CStr(u"MainWinPos"),
                                  CStr(u"1 0 1 -1 -1 -1 -1 10 20 810 620"));
    QWidget w;
    {
        CWindowPlacement p(ini, CStr(u"private"), CStr(u"MainWinPos"), 0);
        ASSERT_TRUE(p.IsLoaded());
        p.Attach(&w, true);
        // The stored edges become a position and a size: 810 - 10 = 800 wide and 620 - 20 = 600
        // high.
        EXPECT_EQ(w.geometry(), QRect(10, 20, 800, 600));
        EXPECT_TRUE(w.isVisible());
        // The argument decides the stored visibility. The window was showing just before, yet the
        // entry must now begin with 0.
        p.Detach(false);
    }
    CStr stored;
    CProfileFile(ini).ReadString(CStr(u"private"), CStr(u"MainWinPos"), stored, 512, CStr());
    EXPECT_EQ(stored.ToUtf8().substr(0, 2), "0 ") << stored.ToUtf8();

    // No key: shown normally, then written.
    QWidget w2;
    CWindowPlacement fresh(ini, CStr(u"private"), CStr(u"Other"), 0);
    EXPECT_FALSE(fresh.IsLoaded());
    fresh.Attach(&w2, true);
    EXPECT_TRUE(w2.isVisible());
    // Read before Detach is called, so the leading 1 must already have been written by Attach.
    CProfileFile(ini).ReadString(CStr(u"private"), CStr(u"Other"), stored, 512, CStr());
    EXPECT_EQ(stored.ToUtf8().substr(0, 2), "1 ");
    fresh.Detach(true);
}

TEST(WindowPlacement, ParseAndFormatStrings) {
    // The bottom edge is the last field, which makes it a good witness. It is preset to 7 and
    // keeps that value unless all eleven numbers are read. Parsing stops at the first text that is
    // not a number, so "x 1 2" reads none, and a twelfth number is ignored, so the last case ends
    // with 8 and not 99.
    struct SCase {
        const char16_t* text;
        int read;
        int32_t bottom;
    } cases[] = {{u"1 0 3 -1 -1 -1 -1 0 0 100 200", 11, 200},
                 {u"1 0 1", 3, 7},
                 {u"", 0, 7},
                 {u"x 1 2", 0, 7},
                 {u"1 0 1 -1 -1 -1 -1 5 6 7 8 99", 11, 8}};
    for (const auto& c : cases) {
        SWindowPlacement p;
        p.bottom = 7;
        EXPECT_EQ(ParsePlacement(CStr(c.text), p), c.read) << CStr(c.text).ToUtf8();
        EXPECT_EQ(p.bottom, c.bottom) << CStr(c.text).ToUtf8();
    }
    // Only the visibility and the four edges are assigned below. The "0 1 -1 -1 -1 -1" in the
    // middle of the expected text therefore comes from the struct's own defaults.
    SWindowPlacement p;
    p.visibility = 1;
    p.left = 10;
    p.top = 20;
    p.right = 810;
    p.bottom = 620;
    EXPECT_EQ(FormatPlacement(p).ToUtf8(), "1 0 1 -1 -1 -1 -1 10 20 810 620");
}

TEST(CrashHandler, ReportNameAndDumpType) {
    // std::tm counts years from 1900 and months from 0, so 126 and 2 mean March 2026. The minute 5
    // must come out padded as "05".
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 2;
    t.tm_mday = 12;
    t.tm_hour = 14;
    t.tm_min = 5;
    EXPECT_EQ(CrashReportStem(t), "log_14.05_March-12-2026");
    // Names are matched exactly. An unset variable, a number written as text and a name with a
    // trailing space all fall back to 2. MiniDumpNormal gives a real 0, so 0 cannot double as "not
    // recognised".
    struct SCase {
        const char* value;
        uint32_t type;
    } cases[] = {{nullptr, 2},
                 {"MiniDumpWithThreadInfo", 4096},
                 {"MiniDumpNormal", 0},
                 {"4096", 2},
                 {"MiniDumpWithThreadInfo ", 2}};
    for (const auto& c : cases) {
        if (c.value) {
            setenv("QVX_MINI_DUMP_TYPE", c.value, 1);
        } else {
            unsetenv("QVX_MINI_DUMP_TYPE");
        }
        EXPECT_EQ(CrashDumpTypeFromEnvironment(), c.type) << (c.value ? c.value : "(unset)");
    }
    unsetenv("QVX_MINI_DUMP_TYPE");
}

// The handler ends the process it runs in, so each fault is raised in a forked child while the
// parent checks the exit status and then reads the reports from disk.
TEST(CrashHandler, AFaultWritesAUniqueTextReportAndEndsWithCodeOne) {
    CScratch dir;
    const std::string log = (dir.Path() + "/Log").toStdString();  // made by the first report
    // The report stem shown in the test above goes no finer than the minute, and these two runs
    // will usually share one. Finding two files shows that the second report did not overwrite the
    // first.
    for (int run = 0; run < 2; ++run) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Plants a recognisable value in the child's environment, so that the search at the
            // end can tell whether the environment was copied into the report.
            setenv("QVX_SECRET_FOR_TEST", "hunter2", 1);
            CCrashHandler handler(log, "9.87");
            raise(SIGSEGV);
            // Reached only if raise returns. The 0 then fails the parent's check for 1, and _exit
            // keeps the child from running on into the rest of the test program.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child killed by the signal itself would fail here; the handler has to turn the fault
        // into an ordinary exit.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
    }
    const QStringList reports = QDir(QString::fromStdString(log)).entryList(QDir::Files);
    ASSERT_EQ(reports.size(), 2) << "two faults, two reports";
    for (const QString& name : reports) {
        EXPECT_TRUE(name.startsWith("log_")) << name.toStdString();
        QFile f(QString::fromStdString(log) + '/' + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        EXPECT_TRUE(text.contains("SIGSEGV"));
        EXPECT_TRUE(text.contains("version: 9.87"));
        EXPECT_TRUE(text.contains("backtrace:"));
        EXPECT_FALSE(text.contains("hunter2")) << "no environment or memory in a report";
    }
}

TEST(SingleInstance, SecondFindsTheFirstAndHandsItsFiles) {
    TestApp();
    CScratch dir;
    CSingleInstance first(QStringLiteral("t6573"), dir.Path());
    ASSERT_TRUE(first.Acquire());
    QStringList received;
    ASSERT_TRUE(first.Listen([&](const QStringList& f) { received += f; }));
    {
        CSingleInstance second(QStringLiteral("t6573"), dir.Path());
        // Both objects live in this one process, so the lock has to conflict between instances. A
        // POSIX fcntl lock belongs to the process and would not do that by itself.
        EXPECT_FALSE(second.Acquire());
        // The space in the first path shows that the list is not split at spaces on its way over.
        EXPECT_TRUE(second.HandOver({"/data/a b.SMP", "/data/c.SMP"}));
    }
    // Delivery depends on events being processed. The loop stops at the first arrival or after 50
    // rounds, so a lost message fails the comparison instead of hanging the test.
    for (int i = 0; i < 50 && received.isEmpty(); ++i) {
        Pump();
    }
    EXPECT_EQ(received, (QStringList{"/data/a b.SMP", "/data/c.SMP"}));
    first.Release();
    CSingleInstance again(QStringLiteral("t6573"), dir.Path());
    EXPECT_TRUE(again.Acquire()) << "the lock is free once the first has gone";
}

// A runtime folder too deep for a socket's path (a long XDG_RUNTIME_DIR or temporary folder): the
// program still listens, on a short path that every start for the same folder and home finds,
// and the lock still lets one program run per home.
TEST(SingleInstance, ARuntimeFolderTooDeepForASocketStillHandsFilesOver) {
    TestApp();
    CScratch dir;
    // 120 characters are over the socket limit by themselves, however short the scratch folder's
    // own path is.
    const QString deep = dir.File(QString(120, QLatin1Char('r')));
    ASSERT_TRUE(QDir().mkpath(deep));
    CSingleInstance first(QStringLiteral("t6573"), deep, QStringLiteral("/homes/a"));
    const QString socket = first.SocketPath();
    // On Linux a socket address has 108 bytes for its path, including the closing null, which
    // leaves 107. The encoded name is measured because the limit counts bytes, not characters.
    EXPECT_LE(QFile::encodeName(socket).size(), 107) << socket.toStdString();
    EXPECT_FALSE(socket.startsWith(deep));
    EXPECT_EQ(
        CSingleInstance(QStringLiteral("t6573"), deep, QStringLiteral("/homes/a")).SocketPath(),
        socket);
    // Home and folder each affect the path separately: here only the home changes, in the next
    // check only the folder.
    EXPECT_NE(
        CSingleInstance(QStringLiteral("t6573"), deep, QStringLiteral("/homes/b")).SocketPath(),
        socket);
    EXPECT_NE(CSingleInstance(QStringLiteral("t6573"), deep + "x", QStringLiteral("/homes/a"))
                  .SocketPath(),
              socket);
    ASSERT_TRUE(first.Acquire());
    QStringList received;
    ASSERT_TRUE(first.Listen([&](const QStringList& f) { received += f; }));
    {
        CSingleInstance second(QStringLiteral("t6573"), deep, QStringLiteral("/homes/a"));
        EXPECT_FALSE(second.Acquire()) << "one program per home";
        EXPECT_TRUE(second.HandOver({"/data/c.SMP"}));
    }
    for (int i = 0; i < 50 && received.isEmpty(); ++i) {
        Pump();
    }
    EXPECT_EQ(received, QStringList{"/data/c.SMP"});
    first.Release();
    EXPECT_FALSE(QFileInfo::exists(socket)) << "the socket goes with the program";
}

TEST(RestrictedOptions, PasswordIsAHashComparedInFull) {
    CSinkScope sinks;
    CScratch dir;
    CProfileFile ini(dir.FileSpec("r.INI"));
    ini.WriteString(CStr(u"private"), CStr(u"x"), CStr(u"1"));
    CAdministratorKeys keys({ini.GetPath()});
    COptionsPassword password(keys);
    EXPECT_FALSE(password.IsSet());
    EXPECT_FALSE(password.Apply(COptionsPassword::kCheck, CStr()))
        << "no password set: an empty entry is not accepted";
    EXPECT_FALSE(password.Apply(COptionsPassword::kSet, CStr()))
        << "an empty password protects nothing";
    ASSERT_TRUE(password.Apply(COptionsPassword::kSet, CStr(u"s3cret")));
    CStr stored;
    ini.ReadString(CStr(u"private"), CStr(u"OptionPresentationPassword"), stored, 200, CStr());
    EXPECT_EQ(stored.ToUtf8().find("s3cret"), std::string::npos) << "never stored in the clear";
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(stored.ToUtf8().rfind("$argon2", 0), 0u);
    // The near misses rule out cutting short, trimming spaces and ignoring case when a typed
    // password is compared.
    struct SCase {
        const char16_t* typed;
        bool ok;
    } cases[] = {{u"s3cret", true},
                 {u"s3cre", false},
                 {u"s3cret ", false},
                 {u"", false},
                 {u"S3CRET", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(password.Apply(COptionsPassword::kCheck, CStr(c.typed)), c.ok)
            << CStr(c.typed).ToUtf8();
    }
}

TEST(RestrictedOptions, ServiceCodeIsAHashSettingWithTheUsualDefault) {
    CScratch dir;
    CProfileFile ini(dir.FileSpec("s.INI"));
    ini.WriteString(CStr(u"private"), CStr(u"x"), CStr(u"1"));
    CAdministratorKeys keys({ini.GetPath()});
    CServiceAccess access(keys);
    EXPECT_TRUE(access.Check(CStr(u"tzr.wop")));
    EXPECT_FALSE(access.Check(CStr(u"tzr.wo")));
    EXPECT_FALSE(access.Check(CStr(u"tzr.wop ")));
    // The access object already exists when this entry is written, so the code has to be looked up
    // at each check and not once at construction.
    ini.WriteString(CStr(u"private"), CStr(u"ServiceAccessCode"), HashPassword(CStr(u"site-code")));
    EXPECT_TRUE(access.Check(CStr(u"site-code")));
    EXPECT_FALSE(access.Check(CStr(u"tzr.wop"))) << "a site's own code replaces the default";
    // The entry now holds the default code as plain text. Its refusal also shows that an unusable
    // entry does not bring the default back.
    ini.WriteString(CStr(u"private"), CStr(u"ServiceAccessCode"), CStr(u"tzr.wop"));
    EXPECT_FALSE(access.Check(CStr(u"tzr.wop"))) << "a value that is not a hash grants nothing";
}

TEST(RestrictedOptions, KeysComeFromTheAdministratorsFileOrHoldForTheSession) {
    CScratch dir;
    const CStr system = dir.FileSpec("system.INI");
    CProfileFile(system).WriteString(CStr(u"private"), CStr(u"RestrictUser"), CStr(u"1"));
    CAdministratorKeys keys({system});
    COptionsPassword password(keys);
    ASSERT_TRUE(password.Apply(COptionsPassword::kSet, CStr(u"admin")));
    CStr stored;
    CProfileFile(system).ReadString(CStr(u"private"), CStr(u"OptionPresentationPassword"), stored,
                                    200, CStr());
    EXPECT_TRUE(VerifyPassword(stored, CStr(u"admin"))) << "kept where the restriction is kept";
    // A file this process may not write: the password holds for the session, the file is left.
    ASSERT_EQ(::chmod(system.ToUtf8().c_str(), 0444), 0);
    // Root may write whatever the mode bits say, so the part that needs a refused write is skipped
    // when the file is still writable.
    if (::access(system.ToUtf8().c_str(), W_OK) != 0) {
        ASSERT_TRUE(password.Apply(COptionsPassword::kSet, CStr(u"session")));
        // The session's password takes precedence over the one still in the file: the new one is
        // accepted and the old one refused.
        EXPECT_TRUE(password.Apply(COptionsPassword::kCheck, CStr(u"session")));
        EXPECT_FALSE(password.Apply(COptionsPassword::kCheck, CStr(u"admin")));
        CStr after;
        CProfileFile(system).ReadString(CStr(u"private"), CStr(u"OptionPresentationPassword"),
                                        after, 200, CStr());
        EXPECT_EQ(after.Text(), stored.Text());
    }
    ::chmod(system.ToUtf8().c_str(), 0644);
}

}  // namespace
