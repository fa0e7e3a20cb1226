// The script run on the Python host: what a script builds reaches the sub-report, failures keep
// their traceback, a script that runs too long is stopped and the host serves the next one, and
// values of the wrong type are refused with the script's name and line.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "desktop/python/tests/py_test_support.h"

namespace {

// Builds a job that has not run yet. A test then runs it on the host and reads either the items of
// its sub-report or its error text, where the name given here appears as the script's file name.
// The host is one object shared by the tests of the program, so a time limit changed in one test
// carries over to the next unless it is put back.
std::shared_ptr<CTestScript> Script(const std::string& text,
                                    const std::string& name = "test script") {
    return std::make_shared<CTestScript>(text, name);
}

TEST(UDRScript, TableGraphAndSummaryFromTheIsothermReachTheSubReport) {
    // The seven names take the seven values that CTestScript::FillParameters packs into
    // "Isotherm", in the same order; p and q hold four points.
    auto job = Script(
        "p, q, n, warm, cold, mass, desc = isotherm()\n"
        "graph('Isotherm', 'Relative pressure', 'Quantity')\n"
        "graph.add('Ads', p, q, color='#4169E1', marker='O')\n"
        "table('Points').addtable('Adsorption').addcolumn('P/Po', p).addcolumn('Q', q)\n"
        "summary('Results').add('Totals', ['points', 'sum'], [n, float(np.sum(q))])\n");
    ASSERT_TRUE(RunTestScript(job)) << job->GetErrorText().ToUtf8();
    const auto& items = job->output->Items();
    // Graph, table and summary are expected in this order, which is also the order in which the
    // script makes them.
    ASSERT_EQ(items.size(), 3u);
    ASSERT_TRUE(items[0].graph);
    const SUDRGraph& g = *items[0].graph;
    // "T : " is the title prefix that CTestScript hands to its base class, so the script's own
    // title follows it.
    EXPECT_EQ(g.title, u"T : Isotherm");
    ASSERT_EQ(g.curves.size(), 1u);
    ASSERT_EQ(g.curves[0].points.size(), 4u);
    // Index 2 is the third point of the fixed isotherm: relative pressure 0.20 with quantity 2.0.
    EXPECT_DOUBLE_EQ(g.curves[0].points[2].first, 0.20);
    EXPECT_DOUBLE_EQ(g.curves[0].points[2].second, 2.0);
    // 65 + 256 x 105 + 65536 x 225
    EXPECT_EQ(g.curves[0].color, 14772545);
    EXPECT_EQ(g.curves[0].marker, 1);
    ASSERT_TRUE(items[1].table);
    ASSERT_EQ(items[1].table->tables.size(), 1u);
    const auto& columns = items[1].table->tables[0].columns;
    ASSERT_EQ(columns.size(), 2u);
    // Row 0 of a column is its heading and the values start at row 1, so row 4 is the fourth
    // quantity, 2.5.
    EXPECT_EQ(columns[0][0], u"P/Po");
    EXPECT_EQ(columns[1][4], u"2.5");
    ASSERT_TRUE(items[2].summary);
    EXPECT_EQ(items[2].summary->title, u"T : Results");
    ASSERT_EQ(items[2].summary->sections[0].rows.size(), 2u);
    // numpy writes the values of one section in one type.
    EXPECT_EQ(items[2].summary->sections[0].rows[0].second, u"4.0");
    // 1.0 + 1.5 + 2.0 + 2.5 = 7.0.
    EXPECT_EQ(items[2].summary->sections[0].rows[1].second, u"7.0");
}

TEST(UDRScript, AScriptThatRaisesKeepsItsTracebackWithCrLfLineEnds) {
    auto job = Script("x = 1\nraise ValueError('no good')\n", "Pores");
    EXPECT_FALSE(RunTestScript(job));
    const std::string text = job->GetErrorText().ToUtf8();
    EXPECT_NE(text.find("File \"Pores\", line 2"), std::string::npos) << text;
    EXPECT_NE(text.find("ValueError: no good\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
    // Visits each line feed in the text and asks for a carriage return right before it, so a
    // single bare line feed fails the test.
    for (size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1))
        EXPECT_EQ(text[i - 1], '\r');
    // The error page shows it: one error output, no other item.
    ASSERT_EQ(job->output->GetCount(), 1u);
    ASSERT_TRUE(job->output->Items()[0].output);
    EXPECT_NE(job->output->Items()[0].output->combined.ToUtf8().find("no good"), std::string::npos);
}

// The script raises nothing and runs to its end; text on the error stream alone makes the run
// count as failed.
TEST(UDRScript, StandardErrorFailsTheRunAndDropsItsGraphs) {
    auto job = Script(
        "graph('G', 'x', 'y').add('a', [1, 2], [3, 4])\n"
        "print('all fine')\n"
        "sys.stderr.write('careful\\n')\n");
    EXPECT_FALSE(RunTestScript(job));
    // The graph was complete before the error text was written, yet the error output is the one
    // item left.
    ASSERT_EQ(job->output->GetCount(), 1u);
    const auto& out = job->output->Items()[0].output;
    ASSERT_TRUE(out);
    // `error` holds the error stream alone, while `combined` holds both streams in the order in
    // which they were written.
    EXPECT_EQ(out->error, u"careful\n");
    EXPECT_EQ(out->combined, u"all fine\ncareful\n");
}

// What a report's error output shows: a script that fails only by writing to its error stream
// leaves the error text empty.
std::string ErrorOutputOf(const CTestScript& job) {
    // Joins the combined text of the items that carry an output and skips graphs, tables and
    // summaries, so the result is empty for a report without error output.
    std::string text;
    for (const CUDRSubReport::SItem& item : job.output->Items())
        if (item.output) text += item.output->combined.ToUtf8();
    return text;
}

// Scripts that would run for ever, each in its own way of dodging a stop.
struct SRunaway {
    // Serves as the script's name too, so the traceback of the stopped run has to cite it as the
    // file.
    const char* name;
    const char* script;
};
// The rows differ in what stands between the stop and the end of the script: nothing at all, a
// handler for Exception or for everything, a `finally` that enters the loop again, a long sleep,
// SIGUSR2 set to be ignored, or a second thread. A row added here goes through all the checks of
// the test below, including the one that its threads are gone.
const SRunaway kRunaways[] = {
    {"Endless", "while True:\n    pass\n"},
    {"CatchesException",
     "while True:\n"
     "    try:\n"
     "        while True:\n"
     "            pass\n"
     "    except Exception:\n"
     "        pass\n"},
    {"CatchesEverything",
     "def spin():\n"
     "    while True:\n"
     "        try:\n"
     "            while True:\n"
     "                pass\n"
     "        except:\n"
     "            continue\n"
     "while True:\n"
     "    try:\n"
     "        spin()\n"
     "    except BaseException:\n"
     "        pass\n"
     "    finally:\n"
     "        spin()\n"},
    {"SleepsUnderExcept",
     "import time\n"
     "while True:\n"
     "    try:\n"
     "        time.sleep(1000)\n"
     "    except Exception:\n"
     "        pass\n"},
    {"IgnoresTheSignal",
     "import signal\n"
     "signal.signal(signal.SIGUSR2, signal.SIG_IGN)\n"
     "while True:\n"
     "    try:\n"
     "        pass\n"
     "    except BaseException:\n"
     "        pass\n"},
    {"StartsAThread",
     "import threading\n"
     "def forever():\n"
     "    while True:\n"
     "        pass\n"
     "threading.Thread(target=forever, daemon=True).start()\n"
     "while True:\n"
     "    try:\n"
     "        pass\n"
     "    except BaseException:\n"
     "        pass\n"},
    // Its thread sleeps past the stop and wakes, to end on it, while the next report runs.
    {"StartsAThreadThatSleepsPastTheStop",
     "import threading, time\n"
     "def nap():\n"
     "    time.sleep(1.5)\n"
     "threading.Thread(target=nap, daemon=True).start()\n"
     "while True:\n"
     "    try:\n"
     "        pass\n"
     "    except BaseException:\n"
     "        pass\n"},
};

TEST(UDRScript, ARunawayScriptIsStoppedWithinTheLimitAndTheNextReportRunsAtOnce) {
    using Clock = std::chrono::steady_clock;
    CPyManager& host = CPyManager::Instance();
    // Kept so that the last line can put it back: the host outlives this test, and a limit left at
    // 10 s or 1 s would apply to the tests after it.
    const double before = host.GetTimeLimit();
    // The interpreter's first start (numpy's import) is no part of any script's time.
    auto warm = Script("x = 1\n");
    ASSERT_TRUE(RunTestScript(warm)) << warm->GetErrorText().ToUtf8();
    for (const SRunaway& row : kRunaways) {
        SCOPED_TRACE(row.name);
        // Set anew for each row, because the follow-up script at the end of the loop body raises
        // the limit to 10 s.
        host.SetTimeLimit(1.0);
        auto runaway = Script(row.script, row.name);
        const auto start = Clock::now();
        // RunJob is called directly because RunTestScript would reduce the outcome to false, and a
        // stopped run could not be told from one that failed.
        EXPECT_EQ(CUDRScript::RunJob(runaway), CPyManager::kStopped);
        // Bounds well below the limit plus the stop's 5 s grace: they tell a stop at the limit
        // from a script given up after the grace, with room for a busy machine.
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(4000));
        const std::string text = runaway->GetErrorText().ToUtf8();
        EXPECT_NE(text.find("TimeLimitExceeded: The script was stopped"), std::string::npos)
            << text;
        // The traceback must also lead to a place in the script, so that its user sees where it
        // was when the time ran out.
        EXPECT_NE(text.find(std::string("File \"") + row.name + "\", line"), std::string::npos)
            << text;

        // The next report runs at once and gets its own result: no stop left over for it, no
        // trace, no thread of the stopped script still running. A thread of the stopped script
        // ends when it next runs, which on a busy machine may take a while of this script's
        // time: it gets a limit beyond its own wait for them.
        host.SetTimeLimit(10.0);
        // Polls at most 400 times with 5 ms of sleep, about 2 s, until one thread is left. The
        // longest wait is for the row that naps 1.5 s: its script is stopped after about 1 s, so
        // the thread wakes some 0.5 s into this run.
        auto next = Script(
            "import sys, threading, time\n"
            "for _ in range(400):\n"
            "    if threading.active_count() == 1:\n"
            "        break\n"
            "    time.sleep(0.005)\n"
            "summary('S').add('v', ['trace', 'threads'], [str(sys.gettrace()), "
            "threading.active_count()])\n",
            "Plain");
        const auto nextStart = Clock::now();
        // Both texts are printed on failure because a run that fails through its error stream has
        // an empty error text.
        ASSERT_TRUE(RunTestScript(next)) << next->GetErrorText().ToUtf8() << ErrorOutputOf(*next);
        // The bound lies above the 2 s that the polling may take and far below this script's own
        // limit of 10 s.
        EXPECT_LT(Clock::now() - nextStart, std::chrono::milliseconds(3000));
        // Exactly one summary: nothing of the stopped script's report may turn up in this one.
        ASSERT_EQ(next->output->CountSummaries(), 1);
        const auto& rows = next->output->GetSummary(0)->sections[0].rows;
        // sys.gettrace() gives None when no trace function is set, so a stop that works through
        // one must have removed it. The thread count arrives as the text "1" because it shares its
        // section with a text.
        EXPECT_EQ(rows[0].second, u"None");
        EXPECT_EQ(rows[1].second, u"1");
    }
    // The stops' threads end in silence; a thread's own error still reaches its report.
    auto failing = Script(
        "import threading\n"
        "def fail():\n"
        "    raise ValueError('the thread failed')\n"
        "t = threading.Thread(target=fail)\n"
        "t.start()\n"
        "t.join()\n",
        "ThreadFails");
    // The main script ends normally after join(); the run fails because the thread's traceback
    // goes to the error stream. That is why the text is looked for in the error output and not in
    // GetErrorText().
    EXPECT_FALSE(RunTestScript(failing));
    EXPECT_NE(ErrorOutputOf(*failing).find("ValueError: the thread failed"), std::string::npos)
        << ErrorOutputOf(*failing);
    host.SetTimeLimit(before);
}

TEST(UDRScript, TheProgramsEventsAreServedWhileAScriptRuns) {
    // QCoreApplication takes argc by reference and keeps using argv, so these are declared before
    // the application object and are destroyed after it.
    int argc = 1;
    char name[] = "udr_script_test";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    // Qt allows one application object per process, so one that already exists is used, and one
    // made here ends with the test.
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
    CPyManager& host = CPyManager::Instance();
    const double before = host.GetTimeLimit();
    host.SetTimeLimit(0.3);
    // Counted from the timer's slot, which runs in this thread's event loop: it can rise during
    // RunJob only if the wait for the script processes events.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    // An endless script makes the run last for the whole limit, which gives the timer a known time
    // to fire in.
    auto busy = Script("while True:\n    pass\n", "Busy");
    EXPECT_EQ(CUDRScript::RunJob(busy), CPyManager::kStopped);
    host.SetTimeLimit(before);
    // A 20 ms timer can fire about 15 times in 0.3 s; asking for 5 leaves room for a busy machine.
    EXPECT_GE(ticks, 5) << "the event loop was not served while the script ran";
}

TEST(UDRScript, ValuesOfTheWrongTypeAreRefusedWithTheScriptsNameAndLine) {
    struct SCase {
        const char* script;
        const char* expected;
    };
    const SCase cases[] = {
        {"x = 1\n_graph.append('not a graph')\n", "line 2"},
        {"graph('G', 'x', 'y').add('a', [1, 2], [3, 4])\n_graph[0]['graph'][0]['x'] = ['a', 'b']\n",
         "line 1"},
        {"summary('S')\n\n_summary[0]['title'] = 12\n", "\"title\" must be a text"},
        {"_table.append({'title': 'T', 'tables': 'oops'})\n", "must be a list"},
        {"graph('G', 'x', 'y').add('a', [1], [2])\n_graph[0]['xrange'] = [0, 1]\n",
         "must be a tuple"},
        {"_control.append({'set id': 's', 'control set': [{'type': 'checkbox', 'id': 'c'}]})\n",
         "has no \"value\""},
    };
    for (const SCase& c : cases) {
        auto job = Script(c.script, "Checked");
        EXPECT_FALSE(RunTestScript(job)) << c.script;
        const std::string text = job->GetErrorText().ToUtf8();
        // The message has to name the script as well, since the fault is found while its lists are
        // read and not at a statement of the script.
        EXPECT_NE(text.find("The script \"Checked\""), std::string::npos) << text;
        EXPECT_NE(text.find(c.expected), std::string::npos) << c.script << " gave " << text;
        // Nothing half read is handed on: only the error output.
        ASSERT_EQ(job->output->GetCount(), 1u) << c.script;
        EXPECT_TRUE(job->output->Items()[0].output);
    }
}

TEST(UDRScript, EachRunStartsFromAFreshModule) {
    // Ten graphs are exactly the module's limit, so a single graph left over from the first run
    // would make the second one fail.
    const std::string tenGraphs =
        "for i in range(10):\n    graph('G%d' % i, 'x', 'y').add('a', [1], [2])\n";
    for (int run = 0; run < 2; ++run) {
        auto job = Script(tenGraphs);
        EXPECT_TRUE(RunTestScript(job)) << job->GetErrorText().ToUtf8();
        EXPECT_EQ(job->output->CountGraphs(), 10);
    }
}

// The module's conversions and limits, each run as a one-line script whose error text (or
// success) is checked.
TEST(QvxModule, ConversionsAndLimits) {
    // A row holds a script and a part of the message it must fail with. The limits are approached
    // from both sides: the tenth data set and the eleventh graph are refused, and 8001 values are
    // too many, while 8000 pass and only the next column, with 1 value, is refused for its length.
    struct SCase {
        const char* script;
        const char* error;  // empty: the run succeeds
    };
    // The two messages with backslashes are expected in Python's quoted form, so a quote mark or a
    // line break inside them is matched as a backslash sequence. An unknown pressure type is shown
    // as '?', not as the 'kPa' that was passed.
    const SCase cases[] = {
        {"graph()\ngraph.add('a', [1, 2, 3], [1, 2, 3, 4])", "must be of the same length"},
        {"graph()\ngraph.add('a', [], [])", "must contain 1 or more values."},
        {"graph()\nfor i in range(10): graph.add('a', [1], [1])", "limited to 9 data sets"},
        {"for i in range(11): graph()", "Maximum number of graphical reports is 10."},
        {"graph()\ngraph.add('a', [1], [1], color='red')", "Graph color must be specified"},
        {"table()\ntable.addtable('t')\ntable.addcolumn('h', list(range(8001)))",
         "Table columns are limited to 8000 values."},
        {"table()\ntable.addtable('t')\ntable.addcolumn('h', list(range(8000)))\n"
         "table.addcolumn('g', [1])",
         "must be of the same length"},
        {"isotherm('kPa')", "(press_type=\\'?\\') was not expected in qvx.isotherm"},
        {"sample_information('no such key')", ""},
        {"isotherm('ABS')\ngraph('g','x','y').add('a', [1], [1])", ""},
    };
    for (const SCase& c : cases) {
        auto job = Script(c.script);
        // Gives sample_information a sample 0 with one known key, so that the lookup reaches the
        // unknown key. The other scripts do not depend on it.
        job->extra = {{"SampleInfo", "{0: {'sample mass': 0.5}}"}};
        const bool ok = RunTestScript(job);
        const std::string text = job->GetErrorText().ToUtf8();
        // This row has an empty error text like the rows that succeed, but it must give a message
        // of two lines, which is checked here; `continue` keeps it away from the general check
        // below.
        if (std::string(c.script).rfind("sample_information", 0) == 0) {
            EXPECT_NE(text.find("Unidentified item keyword in qvx.sample_information.\\n"
                                "Call qvx.sample_information()"),
                      std::string::npos)
                << text;
            continue;
        }
        if (*c.error == 0) {
            EXPECT_TRUE(ok) << c.script << ": " << text;
        } else {
            EXPECT_FALSE(ok) << c.script;
            EXPECT_NE(text.find(c.error), std::string::npos) << c.script << " gave " << text;
        }
    }
}

// One curve gives unusual values for each style, one an empty marker, and one goes to the second y
// axis; the checks read the numbers that the sub-report holds for them.
TEST(QvxModule, ColoursMarkersAndRangesAreStoredAsNumbers) {
    auto job = Script(
        "graph('G', 'x', 'y', xrange=(0, None), yrange=(None, None))\n"
        "graph.add('a', [1], [1], color=[300, -5, 2], marker=None, linestyle='-.', graphtype='p')\n"
        "graph.add('b', [1], [1], marker='')\n"
        "graph.addyy('c', [1], [1])\n");
    ASSERT_TRUE(RunTestScript(job)) << job->GetErrorText().ToUtf8();
    const SUDRGraph& g = *job->output->GetGraph(0);
    // None in a range means that this end is automatic: (0, None) fixes the low end at 0 and
    // leaves the high end open.
    EXPECT_FALSE(g.xRange.lowAuto);
    EXPECT_EQ(g.xRange.low, 0.0);
    EXPECT_TRUE(g.xRange.highAuto);
    EXPECT_TRUE(g.yRange.lowAuto);
    // 44 + 256 x 5 + 65536 x 2
    EXPECT_EQ(g.curves[0].color, 132396);
    // A marker of None and an empty marker text are both stored as 9.
    EXPECT_EQ(g.curves[0].marker, 9);
    EXPECT_EQ(g.curves[0].lineStyle, 3);
    EXPECT_EQ(g.curves[0].graphType, 2);
    EXPECT_EQ(g.curves[1].marker, 9);
    EXPECT_FALSE(g.curves[2].onFirstYAxis);
}

TEST(QvxModule, TheStateFileIsReadAsDataNeverRun) {
    namespace fs = std::filesystem;
    // The process id in the folder name keeps test programs that run at the same time out of each
    // other's files.
    const fs::path dir = fs::temp_directory_path() / ("qvx_state_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // This file comes into being only if the text in evil.pyrpt is executed, so its absence proves
    // that the text was not run.
    const fs::path marker = dir / "ran";
    {
        std::ofstream f(dir / "evil.pyrpt");
        // The content is a valid Python expression, so a reader that evaluated the file would
        // carry it out without any syntax error.
        f << "__import__('os').system('touch " << marker.string() << "')";
    }
    {
        std::ofstream f(dir / "good.pyrpt");
        // The set id, control id and kind match those the script declares, which lets the value
        // 7.5 find its control.
        f << "{'report id': 'unified method', 'report version': '1.0', 'parameters': "
             "[{'set id': 's', 'control set': [{'id': 'n', 'type': 'numeric', 'value': 7.5}]}]}";
    }
    // The declared value 1.0 differs from the 7.5 in the file, so the summary shows which of the
    // two the script received. The value is asked for after control.done().
    const std::string script =
        "control('s').add_numeric(id='n', value=1.0, label='N')\n"
        "control.done()\n"
        "summary('S').add('v', ['n'], [control.getvalue('n')])\n";
    for (const char* name : {"evil", "good"}) {
        auto job = Script(script);
        job->dataType = "MultiType";
        // Sets the run's "notify" parameter by hand with reading on and writing off, so both files
        // stay as they were written. The folder is passed with its closing slash.
        job->extra = {{"notify",
                       "{'do print': False, 'do read state': True, 'do write state': "
                       "False, 'save directory': '" +
                           dir.string() + "/', 'save name': '" + name + "'}"}};
        const bool ok = RunTestScript(job);
        if (std::string(name) == "evil") {
            // Both checks are needed: a run could execute the text first and still fail
            // afterwards.
            EXPECT_FALSE(ok);
            EXPECT_FALSE(fs::exists(marker)) << "the state file was run as code";
        } else {
            ASSERT_TRUE(ok) << job->GetErrorText().ToUtf8();
            EXPECT_EQ(job->output->GetSummary(0)->sections[0].rows[0].second, u"7.5");
        }
    }
    fs::remove_all(dir);
}

TEST(UDRScript, DeclaredControlsAreReadAndTheirValuesReachTheNextRun) {
    // Each value goes into a summary of its own section. In one section numpy would bring the
    // number and the boolean to one type, and the smooth value would no longer read "True".
    const std::string script =
        "control('Options')\n"
        "control.add_numeric(id='width', value=2.0, label='Width', minval=0, maxval=10)\n"
        "control.add_checkbox(id='smooth', value=False)\n"
        "control.add_checklistbox(id='pick', value=[('BET', True), ('t-Plot', False)])\n"
        "control.done()\n"
        "summary('S').add('v', ['width'], [control.getvalue('width')])\n"
        "summary.add('w', ['smooth'], [control.getvalue('smooth')])\n";
    auto first = Script(script);
    ASSERT_TRUE(RunTestScript(first)) << first->GetErrorText().ToUtf8();
    // A copy, so the changes made below do not touch the first job. The pointers taken from it
    // stay in use until the copy is handed to the second run.
    CUDRControlSet set = first->GetFirstControlSet();
    EXPECT_EQ(set.GetSetId(), u"Options");
    ASSERT_EQ(set.GetOrder().size(), 3u);
    CUDRControl* width = set.FindControl(CStr(u"width"));
    ASSERT_TRUE(width);
    EXPECT_EQ(width->kind, kUDRNumeric);
    EXPECT_EQ(width->number, 2.0);
    EXPECT_EQ(width->maximum, 10.0);
    // The numeric field is the first edit control of the set, so it gets the first id of that
    // range.
    EXPECT_EQ(width->controlId, CUDRControlSet::kFirstEdit);
    CUDRControl* pick = set.FindControl(CStr(u"pick"));
    ASSERT_TRUE(pick);
    ASSERT_EQ(pick->items.size(), 2u);
    EXPECT_TRUE(pick->items[0].checked);

    // The user changes them; the next run's script sees the new values.
    width->number = 4.5;
    set.FindControl(CStr(u"smooth"))->checked = true;
    auto second = Script(script);
    // Must come before the run, because the script reads the values while it runs. The second set
    // is empty, as the script declares one entry only.
    second->SetControlSets(set, CUDRControlSet());
    ASSERT_TRUE(RunTestScript(second)) << second->GetErrorText().ToUtf8();
    const auto& sections = second->output->GetSummary(0)->sections;
    // The script declares 2.0 and False again on this run; the user's values win over both.
    EXPECT_EQ(sections[0].rows[0].second, u"4.5");
    EXPECT_EQ(sections[1].rows[0].second, u"True");
    // The set read back after the run holds 4.5 too, so declaring the control again does not reset
    // it and the value can be passed on to a further run.
    EXPECT_EQ(second->GetFirstControlSet().FindControl(CStr(u"width"))->number, 4.5);
}

TEST(UDRScript, AStateFileKeepsTheControlValuesUntilTheProgramKnowsThem) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("udr_state_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The folder is given with its closing slash, as in the "notify" parameter of the test above.
    const CStr folder = CStr::FromUtf8(dir.string() + "/");
    const std::string script =
        "control('s').add_numeric(id='n', value=1.0, label='N')\n"
        "control.done()\n"
        "summary('S').add('v', ['n'], [control.getvalue('n')])\n";
    // Reads the one value the script reports. It needs a successful run, as it does not check that
    // a summary exists, so each call below follows an ASSERT on the run.
    auto valueOf = [](const CTestScript& job) {
        return job.output->GetSummary(0)->sections[0].rows[0].second.ToUtf8();
    };
    // The first run writes the declared value beside the file.
    auto first = Script(script);
    // The last argument decides whether the run takes values from the file. No file exists yet,
    // which is no error: the declared 1.0 is used and written.
    first->SetStateFile(folder, CStr(u"study"), true);
    ASSERT_TRUE(RunTestScript(first)) << first->GetErrorText().ToUtf8();
    ASSERT_TRUE(fs::exists(dir / "study.pyrpt"));
    // The user's value of this session reaches the script and is kept in the file.
    CUDRControlSet set = first->GetFirstControlSet();
    // The file still holds 1.0 at this point, so the two sources differ and the result shows which
    // one was used.
    set.FindControl(CStr(u"n"))->number = 6.25;
    auto second = Script(script);
    second->SetControlSets(set, CUDRControlSet());
    // With false the values of this session are used instead of those in the file. The file is
    // written all the same, as the third run shows by finding 6.25 there.
    second->SetStateFile(folder, CStr(u"study"), false);
    ASSERT_TRUE(RunTestScript(second)) << second->GetErrorText().ToUtf8();
    EXPECT_EQ(valueOf(*second), "6.25");
    // A later session, which knows no controls yet, takes the kept value back.
    auto third = Script(script);
    third->SetStateFile(folder, CStr(u"study"), true);
    ASSERT_TRUE(RunTestScript(third)) << third->GetErrorText().ToUtf8();
    EXPECT_EQ(valueOf(*third), "6.25");
    // Without a state file nothing is read or written.
    fs::remove(dir / "study.pyrpt");
    // No SetStateFile call, so the script falls back to its declared 1.0, and the file removed
    // just before must not appear again.
    auto plain = Script(script);
    ASSERT_TRUE(RunTestScript(plain)) << plain->GetErrorText().ToUtf8();
    EXPECT_EQ(valueOf(*plain), "1.0");
    EXPECT_FALSE(fs::exists(dir / "study.pyrpt"));
    fs::remove_all(dir);
}

}  // namespace

namespace {

// A file with values that no control can hold is read twice in a row; the first run must settle
// them, and the second must find the settled values in the file and give the same results.
TEST(UDRScript, OutOfRangeAndUndefinedStateValuesAreSettledAndNotWrittenBack) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("udr_nonfinite_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        // 1e999 is how a user writes an infinite value, nan how an older run wrote an undefined
        // one; 1e300 is a number beyond the control's range (-1000 to 1000 without bounds of
        // the script's own, 0 to 50 for "edge"); 1 followed by 400 zeros an integer too large
        // for a float, which is still a finite number beyond the range.
        const std::string huge = "1" + std::string(400, '0');
        // The stream lives in a block of its own, so the file is closed and complete before a run
        // opens it.
        std::ofstream f(dir / "study.pyrpt");
        f << "{'report id': 'unified method', 'report version': '1.0', 'parameters': "
             "[{'set id': 's', 'control set': [{'id': 'big', 'type': 'numeric', 'value': 1e999}, "
             "{'id': 'low', 'type': 'numeric', 'value': -1e999}, "
             "{'id': 'gap', 'type': 'numeric', 'value': nan}, "
             "{'id': 'far', 'type': 'numeric', 'value': 1e300}, "
             "{'id': 'edge', 'type': 'numeric', 'value': -1e300}, "
             "{'id': 'vast', 'type': 'numeric', 'value': "
          << huge << "}, {'id': 'deep', 'type': 'numeric', 'value': -" << huge << "}]}]}";
    }
    // The names are listed in the order of the expected values. 'far' has no bounds of its own, so
    // 1e300 becomes 1000.0; 'edge' runs from 0 to 50, so -1e300 becomes 0.0; 'vast' and 'deep'
    // settle in the same way from the 401-digit integers.
    const std::string script =
        "control('s')\n"
        "for name in ('big', 'low', 'gap', 'far'):\n"
        "    control.add_numeric(id=name, value=1.5, label=name)\n"
        "control.add_numeric(id='edge', value=7.0, label='edge', minval=0.0, maxval=50.0)\n"
        "control.add_numeric(id='vast', value=2.5, label='vast')\n"
        "control.add_numeric(id='deep', value=2.5, label='deep', minval=0.0, maxval=50.0)\n"
        "control.done()\n"
        "names = ('big', 'low', 'gap', 'far', 'edge', 'vast', 'deep')\n"
        "summary('S').add('v', list(names), [control.getvalue(n) for n in names])\n";
    // Not a finite number: the declared value; beyond the range: the nearer bound.
    const std::vector<std::string> settled = {"1.5", "1.5",    "1.5", "1000.0",
                                              "0.0", "1000.0", "0.0"};
    // The second run reads what the first wrote back, so a value that settled differently on each
    // reading would show here.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        auto job = Script(script);
        job->SetStateFile(CStr::FromUtf8(dir.string() + "/"), CStr(u"study"), true);
        ASSERT_TRUE(RunTestScript(job)) << job->GetErrorText().ToUtf8();
        const auto& rows = job->output->GetSummary(0)->sections[0].rows;
        // The sizes are compared first, because the loop below uses the row's index in `settled`
        // as well.
        ASSERT_EQ(rows.size(), settled.size());
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].second.ToUtf8(), settled[i]) << i;
        // The control set must agree with what the script saw, since it is the set that is passed
        // on to later runs.
        EXPECT_EQ(job->GetFirstControlSet().FindControl(CStr(u"far"))->number, 1000.0);
        EXPECT_EQ(job->GetFirstControlSet().FindControl(CStr(u"gap"))->number, 1.5);
        // What the run wrote back holds the settled values only.
        std::ifstream f(dir / "study.pyrpt");
        const std::string kept((std::istreambuf_iterator<char>(f)),
                               std::istreambuf_iterator<char>());
        // Ten zeros in a row can only come from the huge integers; the settled 1000.0 has three
        // before its point.
        for (const char* bad : {"inf", "nan", "e+300", "0000000000"})
            EXPECT_EQ(kept.find(bad), std::string::npos) << bad << " in " << kept;
        // Without this check an empty or missing file would pass the searches above.
        EXPECT_NE(kept.find("1000.0"), std::string::npos) << kept;
    }
    // Anything but those two names is still refused as code.
    {
        std::ofstream f(dir / "study.pyrpt");
        // The text starts with a permitted name but goes on to an attribute, which makes it an
        // expression and no longer a value, so the run must fail.
        f << "{'report id': 'unified method', 'parameters': [{'set id': 's', 'control set': "
             "[{'id': 'big', 'type': 'numeric', 'value': inf.__class__}]}]}";
    }
    auto refused = Script(script);
    refused->SetStateFile(CStr::FromUtf8(dir.string() + "/"), CStr(u"study"), true);
    EXPECT_FALSE(RunTestScript(refused));
    fs::remove_all(dir);
}

}  // namespace

namespace {

TEST(QvxModule, FloatTableCellsAreWrittenToSixSignificantDigits) {
    // The columns of one table need equal lengths, so each has five values. 'own' is formatted by
    // the script and arrives as text, which must pass unchanged; 'whole' holds integers, which the
    // six digits must not shorten.
    auto job = Script(
        "table('T').addtable('t')\n"
        "table.addcolumn('float', [15.9870023727417, 0.05, 1e-7, 2.0, float('nan')])\n"
        "table.addcolumn('own', ['%.3f' % v for v in [15.9870023727417, 0.05, 1e-7, 2.0, 1.0]])\n"
        "table.addcolumn('whole', [1, 20, 300, 123456789, -5])\n");
    ASSERT_TRUE(RunTestScript(job)) << job->GetErrorText().ToUtf8();
    // Holds a share in the table, so the reference to its columns taken below stays valid.
    std::shared_ptr<SUDRTable> table;
    for (const auto& item : job->output->Items())
        if (item.table) table = item.table;
    ASSERT_TRUE(table);
    const auto& columns = table->tables.at(0).columns;
    ASSERT_EQ(columns.size(), 3u);
    // Six significant digits turn 15.9870023727417 into 15.9870, and the closing zero is dropped;
    // 2.0 loses its point for the same reason. The text 0.050 keeps its zero, and 123456789 keeps
    // all nine digits.
    const std::vector<std::vector<std::u16string>> expected{
        {u"float", u"15.987", u"0.05", u"1e-07", u"2", u"nan"},
        {u"own", u"15.987", u"0.050", u"0.000", u"2.000", u"1.000"},
        {u"whole", u"1", u"20", u"300", u"123456789", u"-5"},
    };
    for (size_t c = 0; c < expected.size(); ++c) {
        // Six rows are expected, the heading and five values; the check stands before the loop
        // because the loop reads as many rows as are expected.
        ASSERT_EQ(columns[c].size(), expected[c].size());
        for (size_t r = 0; r < expected[c].size(); ++r)
            EXPECT_EQ(columns[c][r].Text(), expected[c][r]) << c << "," << r;
    }
}

}  // namespace
