// The Python host: one interpreter for the whole program, owned by one worker thread that runs
// the queued script jobs one at a time in the order they were submitted. No other thread ever
// calls Python. A script that runs longer than the time limit is stopped by an exception that
// `except Exception:` does not catch, raised again at every line it goes on to run, so the
// waiting user-interface thread (which keeps its window drawn meanwhile) is released and the next
// job runs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/core/str.h"

namespace NThread {
// A counting semaphore whose wait can be bounded.
class CCountSemaphore {
public:
    explicit CCountSemaphore(unsigned initial = 0, unsigned maximum = 0)
        : m_count(initial), m_max(maximum == 0 ? 2147483647u : maximum) {}
    // 0 posted, 4 when the maximum would be exceeded.
    int Post();
    // 0 signalled.
    int Wait();
    // 0 signalled, 3 when the time ran out first.
    int WaitFor(std::chrono::milliseconds limit);

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    unsigned m_count;
    unsigned m_max;
};
}  // namespace NThread

// A job for the host. Run executes on the worker with the interpreter available; the host then
// calls OnSucceeded or OnFailed, once, on the worker.
class CPyScriptBase {
public:
    CPyScriptBase() = default;
    virtual ~CPyScriptBase() = default;
    CPyScriptBase(const CPyScriptBase&) = delete;
    CPyScriptBase& operator=(const CPyScriptBase&) = delete;

    virtual bool Run() = 0;
    virtual void OnSucceeded() {}
    virtual void OnFailed() {}

    // The job's own lock: held while its inputs are prepared and its outputs read back.
    std::recursive_mutex& Mutex() { return m_mutex; }

private:
    std::recursive_mutex m_mutex;
};

// Stores the folder as the Python home when none is set yet ("python/" beside the program).
// A home that holds a "Lib" folder gives the interpreter its search path; without one the
// interpreter of the system is used with its own library.
void SetPythonHome(const CStr& folder);
CStr GetPythonHome();

// True when the scientific packages (scipy, then numpy) can be found by the interpreter's import
// machinery. Runs a small job on the host.
bool PythonPackagesPresent();
// The packages that check looks for (tests name one that does not exist).
void SetRequiredPythonPackages(std::vector<std::string> names);

class CPyManager {
public:
    // How a bounded run ended.
    enum EWaitResult {
        kFinished = 0,   // the job ran to its end (successfully or not)
        kStopped = 1,    // it ran past the time limit and was stopped
        kAbandoned = 2,  // it did not stop either: the worker is still busy with it
        kHostBusy = 3,   // it never started: the worker is still busy with a script that would
                         // not stop; the job was taken off the queue
    };
    static constexpr double kDefaultTimeLimitSeconds = 60.0;
    // How long a stopped script is given to unwind before the caller gives up waiting.
    static constexpr double kStopGraceSeconds = 5.0;
    // How long, beyond the limit, a job may wait to start or to finish around its script.
    static constexpr double kQueueGraceSeconds = 60.0;

    static CPyManager& Instance();
    CPyManager(const CPyManager&) = delete;
    CPyManager& operator=(const CPyManager&) = delete;

    void Submit(std::shared_ptr<CPyScriptBase> job);

    // Submits the job and waits for it on the user-interface thread: a script that runs past the
    // time limit is stopped and given the grace time to end.
    EWaitResult RunAndWait(const std::shared_ptr<CPyScriptBase>& job,
                           NThread::CCountSemaphore& done);

    // Seconds a script may run (the user's setting); values below 0.01 s are taken as 0.01 s.
    static void SetTimeLimit(double seconds);
    static double GetTimeLimit();

    // Called by a job on the worker around the execution of the user's script: only then may
    // a stop be delivered to it.
    void BeginScript(const CPyScriptBase* job);
    // Returns whether a stop was requested for the script that just ended.
    bool EndScript();

    // When the script of that job started, if it is the one running.
    bool ScriptStart(const CPyScriptBase* job, std::chrono::steady_clock::time_point& start) const;

    // Asks the worker to stop the script of that job, if it is the one running. True when the
    // stop was sent.
    bool RequestStop(const CPyScriptBase* job);

    // Stops the running script, whoever waits for it, when it has run past the limit; true while
    // a script stopped more than the grace time ago still runs.
    bool StopOverrunningScript();

    // Takes a job that has not started yet off the queue; false when it is running or done.
    bool Withdraw(const CPyScriptBase* job);

    // On the worker: raises the stop in the running script when one was requested for it, and
    // keeps raising it at every line and call until the script has ended. True when raised.
    bool RaiseStop();

    // The text of the exception that stops a script.
    static const char* StopMessage();

private:
    CPyManager();
    ~CPyManager();
    void WorkerMain();
    void InitializeInterpreter();
    void InstallStopHandler();
    // After a stopped script: nothing it started or changed in the interpreter (a trace, a
    // profile function, threads of its own) goes on into the next job.
    void ResetAfterStop();

    std::mutex m_mutex;  // guards the queue and the current job
    NThread::CCountSemaphore m_queued;
    std::deque<std::shared_ptr<CPyScriptBase>> m_jobs;
    std::shared_ptr<CPyScriptBase> m_current;

    mutable std::mutex m_stopMutex;  // guards the running script and its stop
    const CPyScriptBase* m_running = nullptr;
    std::chrono::steady_clock::time_point m_runStart;
    bool m_stopRequested = false;
    std::chrono::steady_clock::time_point m_stopSent;
    const CPyScriptBase* m_stoppedJob = nullptr;  // the last job whose script was stopped
    // Read by the worker's trace at every line: whether the running script is being stopped.
    std::atomic<bool> m_stopArmed{false};
    void* m_workerState = nullptr;  // the worker's Python thread state

    // The stopper: a thread that takes the interpreter's lock only to deliver a stop.
    void StopperMain();
    std::mutex m_stopperMutex;
    std::condition_variable m_stopperCv;
    bool m_stopperWanted = false;
    std::atomic<unsigned long> m_stopperIdent{0};
    bool m_lastStopped = false;  // the job that just ended was stopped (worker only)

    std::thread m_thread;
    unsigned long m_nativeThread = 0;
};
