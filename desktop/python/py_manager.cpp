#include "desktop/python/py_manager.h"

// Python.h must come before the standard headers it configures.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <pthread.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <atomic>
#include <csignal>
#include <filesystem>

#include "desktop/python/py_ref.h"

namespace NThread {

int CCountSemaphore::Post() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_count >= m_max) return 4;
    ++m_count;
    m_cv.notify_one();
    return 0;
}

int CCountSemaphore::Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return m_count > 0; });
    --m_count;
    return 0;
}

int CCountSemaphore::WaitFor(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_cv.wait_for(lock, limit, [this] { return m_count > 0; })) return 3;
    --m_count;
    return 0;
}

}  // namespace NThread

namespace {

// The signal that carries a stop to the worker. The interpreter's own handler for it raises the
// stop exception in the script; sent only to the worker thread, only while a script runs.
constexpr int kStopSignal = SIGUSR2;

std::mutex& HomeMutex() {
    static std::mutex m;
    return m;
}
CStr& HomeFolder() {
    static CStr home;
    return home;
}
std::mutex& PackagesMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::string>& RequiredPackages() {
    static std::vector<std::string> names{"scipy", "numpy"};
    return names;
}

std::wstring Widen(const std::string& utf8) {
    return CStr::FromUtf8(utf8).ToWide();
}

// The package check as a job of its own: the import machinery answers on the worker.
class CPackageCheck : public CPyScriptBase {
public:
    explicit CPackageCheck(std::vector<std::string> names) : m_names(std::move(names)) {}
    bool Run() override {
        CPyRef util(PyImport_ImportModule("importlib.util"));
        if (!util) return false;
        CPyRef findSpec(PyObject_GetAttrString(util.get(), "find_spec"));
        if (!findSpec) return false;
        for (const std::string& name : m_names) {
            CPyRef moduleSpec(PyObject_CallFunction(findSpec.get(), "s", name.c_str()));
            if (!moduleSpec || moduleSpec.get() == Py_None) return false;
        }
        return true;
    }
    void OnSucceeded() override {
        present = true;
        done.Post();
    }
    void OnFailed() override {
        PyErr_Clear();
        present = false;
        done.Post();
    }

    bool present = false;
    NThread::CCountSemaphore done{0, 1};

private:
    std::vector<std::string> m_names;
};

}  // namespace

void SetPythonHome(const CStr& folder) {
    std::lock_guard<std::mutex> lock(HomeMutex());
    if (!HomeFolder().IsEmpty()) return;
    CStr home = folder;
    if (!home.IsEmpty() && home.GetAt(home.GetLength() - 1) != u'/') home += u'/';
    HomeFolder() = home;
}

CStr GetPythonHome() {
    std::lock_guard<std::mutex> lock(HomeMutex());
    return HomeFolder();
}

void SetRequiredPythonPackages(std::vector<std::string> names) {
    std::lock_guard<std::mutex> lock(PackagesMutex());
    RequiredPackages() = std::move(names);
}

bool PythonPackagesPresent() {
    std::vector<std::string> names;
    {
        std::lock_guard<std::mutex> lock(PackagesMutex());
        names = RequiredPackages();
    }
    auto job = std::make_shared<CPackageCheck>(std::move(names));
    const auto result = CPyManager::Instance().RunAndWait(job, job->done);
    return result == CPyManager::kFinished && job->present;
}

CPyManager& CPyManager::Instance() {
    // Never destroyed: the worker holds the interpreter until the process ends.
    static CPyManager* instance = new CPyManager();
    return *instance;
}

CPyManager::CPyManager() {
    m_thread = std::thread([this] { WorkerMain(); });
    m_nativeThread = static_cast<unsigned long>(m_thread.native_handle());
    m_thread.detach();
    std::thread([this] { StopperMain(); }).detach();
}

CPyManager::~CPyManager() = default;

void CPyManager::Submit(std::shared_ptr<CPyScriptBase> job) {
    {
        // A new job at the address of one stopped before is not that job.
        std::lock_guard<std::mutex> lock(m_stopMutex);
        if (m_stoppedJob == job.get()) m_stoppedJob = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_queued.Post();
}

namespace {
// While the user-interface thread waits for a script its window is still drawn and its timers
// run; the user's clicks and keys wait, so nothing the user does re-enters the report meanwhile.
void KeepWindowDrawn() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
}
}  // namespace

CPyManager::EWaitResult CPyManager::RunAndWait(const std::shared_ptr<CPyScriptBase>& job,
                                               NThread::CCountSemaphore& done) {
    using Clock = std::chrono::steady_clock;
    const CPyScriptBase* raw = job.get();
    const auto submitted = Clock::now();
    Submit(job);
    // The limit is the script's own: it counts from the moment the user's code starts, so that
    // the interpreter's first imports and the preparation of the data do not use it up. A job
    // that never gets that far is given up once the script before it would not stop, or after
    // the limit and the queue's grace.
    const auto limit = std::chrono::duration<double>(GetTimeLimit());
    const auto queueGrace = std::chrono::duration<double>(kQueueGraceSeconds);
    const auto slice = std::chrono::milliseconds(20);
    bool started = false;
    for (;;) {
        if (done.WaitFor(slice) == 0) {
            std::lock_guard<std::mutex> lock(m_stopMutex);
            return m_stoppedJob == raw ? kStopped : kFinished;
        }
        KeepWindowDrawn();
        // Any script past its limit is stopped here, also one another (nested) wait is for.
        const bool stuck = StopOverrunningScript();
        Clock::time_point start;
        const bool running = ScriptStart(raw, start);
        started = started || running;
        if (running && stuck) return kAbandoned;
        if (!started && (stuck || Clock::now() - submitted > limit + queueGrace) && Withdraw(raw))
            return kHostBusy;
    }
}

bool CPyManager::StopOverrunningScript() {
    using Clock = std::chrono::steady_clock;
    const auto limit = std::chrono::duration<double>(GetTimeLimit());
    const auto grace = std::chrono::duration<double>(kStopGraceSeconds);
    const CPyScriptBase* running = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        if (!m_running) return false;
        const auto now = Clock::now();
        if (m_stopRequested) return now - m_stopSent > grace;
        if (now - m_runStart <= limit) return false;
        running = m_running;
    }
    RequestStop(running);
    return false;
}

bool CPyManager::Withdraw(const CPyScriptBase* job) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
        if (it->get() != job) continue;
        m_jobs.erase(it);
        return true;
    }
    return false;
}

bool CPyManager::ScriptStart(const CPyScriptBase* job,
                             std::chrono::steady_clock::time_point& start) const {
    std::lock_guard<std::mutex> lock(m_stopMutex);
    if (!job || m_running != job) return false;
    start = m_runStart;
    return true;
}

namespace {
// Kept apart from the host so that setting it at start-up does not start the interpreter.
std::atomic<double> g_timeLimit{CPyManager::kDefaultTimeLimitSeconds};
}  // namespace

void CPyManager::SetTimeLimit(double seconds) {
    g_timeLimit = seconds < 0.01 ? 0.01 : seconds;
}

double CPyManager::GetTimeLimit() {
    return g_timeLimit;
}

void CPyManager::BeginScript(const CPyScriptBase* job) {
    // No trace the stopper set late for an earlier script goes on into this one.
    PyEval_SetTrace(nullptr, nullptr);
    std::lock_guard<std::mutex> lock(m_stopMutex);
    m_running = job;
    m_runStart = std::chrono::steady_clock::now();
    m_stopRequested = false;
    m_stopArmed = false;
}

bool CPyManager::EndScript() {
    bool stopped = false;
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_running = nullptr;
        m_stopArmed = false;
        stopped = m_stopRequested;
        m_stopRequested = false;
    }
    // The trace that kept raising the stop ends with the script: the program's own reading of
    // the results runs untouched. (Set outside the lock: setting a trace may run Python code.)
    PyEval_SetTrace(nullptr, nullptr);
    m_lastStopped = m_lastStopped || stopped;
    return stopped;
}

namespace {

// The stop's exception: derived from BaseException, beside KeyboardInterrupt and SystemExit, so
// that a script's `except Exception:` lets it through. Made once, on the worker.
PyObject* g_stopType = nullptr;

int StopTrace(PyObject*, PyFrameObject*, int what, PyObject*) {
    if (what != PyTrace_LINE && what != PyTrace_CALL) return 0;
    return CPyManager::Instance().RaiseStop() ? -1 : 0;
}

// The handler of the stop signal, which wakes a script blocked in a call that waits (sleep,
// select): raises the stop when one is due, does nothing otherwise.
PyObject* StopSignalHandler(PyObject*, PyObject*) {
    if (CPyManager::Instance().RaiseStop()) return nullptr;
    Py_RETURN_NONE;
}

PyMethodDef g_stopHandlerDef = {"_qvx_stop", StopSignalHandler, METH_VARARGS, nullptr};

}  // namespace

bool CPyManager::RaiseStop() {
    if (!m_stopArmed) return false;
    PyEval_SetTrace(StopTrace, nullptr);
    if (!PyErr_Occurred()) PyErr_SetString(g_stopType, StopMessage());
    return true;
}

void CPyManager::StopperMain() {
    for (;;) {
        {
            std::unique_lock<std::mutex> wait(m_stopperMutex);
            m_stopperCv.wait(wait, [this] { return m_stopperWanted; });
            m_stopperWanted = false;
        }
        // Takes the interpreter's lock, which a computing script hands over at its next switch
        // (a script stuck in a native call holding it keeps this thread waiting, not the window).
        const PyGILState_STATE gil = PyGILState_Ensure();
        m_stopperIdent = PyThread_get_thread_ident();
        PyThreadState* worker = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_stopMutex);
            if (m_stopArmed && m_running) worker = static_cast<PyThreadState*>(m_workerState);
        }
        // The worker's trace raises the stop at the script's next line, and again at every line
        // and call it goes on to run, in an except or finally block too, until the script has
        // unwound. (Set outside the lock: setting a trace may run Python code.)
        if (worker && _PyEval_SetTrace(worker, StopTrace, nullptr) < 0) PyErr_Clear();
        PyGILState_Release(gil);
    }
}

bool CPyManager::RequestStop(const CPyScriptBase* job) {
    std::lock_guard<std::mutex> lock(m_stopMutex);
    if (!job || m_running != job) return false;
    if (!m_stopRequested) m_stopSent = std::chrono::steady_clock::now();
    m_stoppedJob = job;
    m_stopRequested = true;
    m_stopArmed = true;
    // The signal wakes a script that waits in a blocking call (its handler raises the stop);
    // the stopper thread delivers the stop into a script that computes, also one that switched
    // the signal off. Both only raise while the stop is armed for the script that runs, so one
    // that arrives after it ended is spent without effect.
    {
        std::lock_guard<std::mutex> wake(m_stopperMutex);
        m_stopperWanted = true;
    }
    m_stopperCv.notify_one();
    pthread_kill(static_cast<pthread_t>(m_nativeThread), kStopSignal);
    return true;
}

const char* CPyManager::StopMessage() {
    return "The script was stopped because it ran longer than its time limit.";
}

void CPyManager::InitializeInterpreter() {
#if defined(__SANITIZE_ADDRESS__)
    // The interpreter's own small-object allocator keeps its blocks in memory the leak checker
    // does not search for pointers, so everything reached only through such blocks would be
    // reported lost. Under the sanitizers every object comes from malloc instead.
    PyPreConfig preconfig;
    PyPreConfig_InitIsolatedConfig(&preconfig);
    preconfig.allocator = PYMEM_ALLOCATOR_MALLOC;
    Py_PreInitialize(&preconfig);
#endif
    PyConfig config;
    // Isolated: the user's environment variables and site folder do not change what the
    // program runs.
    PyConfig_InitIsolatedConfig(&config);
    config.install_signal_handlers = 0;
    PyConfig_SetString(&config, &config.program_name, L"");
    const CStr home = GetPythonHome();
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!home.IsEmpty() && fs::is_directory(fs::path(home.ToUtf8()) / "Lib", ec)) {
        config.module_search_paths_set = 1;
        for (const char* sub : {"Lib", "Lib/site-packages", "DLLs"}) {
            const std::wstring path = Widen(home.ToUtf8() + sub);
            PyWideStringList_Append(&config.module_search_paths, path.c_str());
        }
    }
    Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_workerState = PyThreadState_Get();
    }
    InstallStopHandler();
}

void CPyManager::InstallStopHandler() {
    // The worker is the interpreter's main thread, so the signal's handler runs in it. Installed
    // again before every job: a script that replaced it does not keep the next one from being
    // stopped (and the pending call and the trace stop even that script).
    if (!g_stopType) {
        // Made in C, so that raising it runs no Python code the stop's trace would stop again.
        g_stopType = PyErr_NewException("qvx.TimeLimitExceeded", PyExc_BaseException, nullptr);
        if (!g_stopType) {
            PyErr_Clear();
            return;
        }
    }
    CPyRef handler(PyCFunction_New(&g_stopHandlerDef, nullptr));
    CPyRef signalModule(PyImport_ImportModule("signal"));
    CPyRef result(handler && signalModule ? PyObject_CallMethod(signalModule.get(), "signal", "iO",
                                                                kStopSignal, handler.get())
                                          : nullptr);
    if (!result) PyErr_Clear();
}

namespace {

// A thread that a stopped script started ends on the stop whenever it next runs: a thread asleep
// or waiting may only wake in the middle of a later report, whose output stream its exception
// hook would then write the stop's traceback to, and that report would fail for it. The threads'
// hook passes the stop over in silence and hands any other exception on to the hook it replaces
// (the interpreter's own, or one the stopped script set).
void QuietStopInThreads() {
    static const char* const kSource =
        "import threading\n"
        "if not getattr(threading.excepthook, '_qvx_quiet_stop', False):\n"
        "    def _quiet(args, _previous=threading.excepthook, _stop=_stop):\n"
        "        if args.exc_type is not None and issubclass(args.exc_type, _stop):\n"
        "            return\n"
        "        _previous(args)\n"
        "    _quiet._qvx_quiet_stop = True\n"
        "    threading.excepthook = _quiet\n";
    CPyRef globals(PyDict_New());
    if (!globals || PyDict_SetItemString(globals.get(), "__builtins__", PyEval_GetBuiltins()) < 0 ||
        PyDict_SetItemString(globals.get(), "_stop", g_stopType) < 0) {
        PyErr_Clear();
        return;
    }
    CPyRef result(PyRun_String(kSource, Py_file_input, globals.get(), globals.get()));
    if (!result) PyErr_Clear();
}

}  // namespace

void CPyManager::ResetAfterStop() {
    PyEval_SetTrace(nullptr, nullptr);
    PyEval_SetProfile(nullptr, nullptr);
    // Threads the stopped script started would run again whenever the next script lets them:
    // each gets the stop as well.
    PyThreadState* self = PyThreadState_Get();
    std::vector<unsigned long> others;
    for (PyThreadState* t = PyInterpreterState_ThreadHead(PyThreadState_GetInterpreter(self)); t;
         t = PyThreadState_Next(t))
        if (t != self && t->thread_id != m_stopperIdent) others.push_back(t->thread_id);
    for (unsigned long id : others) PyThreadState_SetAsyncExc(id, g_stopType);
    if (!others.empty()) QuietStopInThreads();
    PyErr_Clear();
}

void CPyManager::WorkerMain() {
    InitializeInterpreter();
    for (;;) {
        m_queued.Wait();
        std::shared_ptr<CPyScriptBase> job;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_jobs.empty()) continue;
            m_current = m_jobs.front();
            m_jobs.pop_front();
            job = m_current;
        }
        // A stop that arrived as the previous script ended is spent here, not in this job.
        if (PyErr_CheckSignals() != 0) PyErr_Clear();
        PyErr_Clear();
        InstallStopHandler();
        bool ok = false;
        m_lastStopped = false;
        try {
            ok = job->Run();
        } catch (...) {
            // A failure that is not Python's (memory) ends this job, not the host.
            ok = false;
        }
        if (m_lastStopped) ResetAfterStop();
        PyErr_Clear();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_current) {
                if (ok)
                    m_current->OnSucceeded();
                else
                    m_current->OnFailed();
            }
            m_current.reset();
        }
        job.reset();
    }
}
