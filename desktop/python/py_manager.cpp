#include "desktop/python/py_manager.h"

// Python.h must come before the standard headers it configures.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <pthread.h>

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
}

CPyManager::~CPyManager() = default;

void CPyManager::Submit(std::shared_ptr<CPyScriptBase> job) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_queued.Post();
}

CPyManager::EWaitResult CPyManager::RunAndWait(const std::shared_ptr<CPyScriptBase>& job,
                                               NThread::CCountSemaphore& done) {
    using Clock = std::chrono::steady_clock;
    const CPyScriptBase* raw = job.get();
    const auto submitted = Clock::now();
    Submit(job);
    // The limit is the script's own: it counts from the moment the user's code starts, so that
    // the interpreter's first imports and the preparation of the data do not use it up. A job
    // that never gets that far (it waits behind a script that would not stop) is given up after
    // the limit and the queue's grace.
    const auto limit = std::chrono::duration<double>(GetTimeLimit());
    const auto grace = std::chrono::duration<double>(kStopGraceSeconds);
    const auto queueGrace = std::chrono::duration<double>(kQueueGraceSeconds);
    const auto slice = std::chrono::milliseconds(20);
    bool sent = false;
    Clock::time_point stopSent;
    for (;;) {
        if (done.WaitFor(slice) == 0) return sent ? kStopped : kFinished;
        const auto now = Clock::now();
        Clock::time_point started;
        if (ScriptStart(raw, started) && now - started > limit && RequestStop(raw) && !sent) {
            sent = true;
            stopSent = now;
        }
        if (sent && now - stopSent > grace) return kAbandoned;
        if (!sent && now - submitted > limit + queueGrace) return kAbandoned;
    }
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
    std::lock_guard<std::mutex> lock(m_stopMutex);
    m_running = job;
    m_runStart = std::chrono::steady_clock::now();
    m_stopRequested = false;
}

bool CPyManager::EndScript() {
    std::lock_guard<std::mutex> lock(m_stopMutex);
    m_running = nullptr;
    const bool stopped = m_stopRequested;
    m_stopRequested = false;
    return stopped;
}

bool CPyManager::RequestStop(const CPyScriptBase* job) {
    std::lock_guard<std::mutex> lock(m_stopMutex);
    if (!job || m_running != job) return false;
    m_stopRequested = true;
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
    InstallStopHandler();
}

void CPyManager::InstallStopHandler() {
    // The stop: the worker is the interpreter's main thread, so the signal's handler runs in
    // it and raises in the script at its next instruction (or when a blocking call returns).
    // Installed again before every job: a script that replaced it does not keep the next one
    // from being stopped.
    std::string stop =
        "import signal as _qvx_signal\n"
        "def _qvx_stop(signum, frame):\n"
        "    raise TimeoutError('";
    stop += StopMessage();
    stop +=
        "')\n_qvx_signal.signal(_qvx_signal.SIGUSR2, _qvx_stop)\n"
        "del _qvx_signal\n";
    if (PyRun_SimpleString(stop.c_str()) != 0) PyErr_Clear();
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
        try {
            ok = job->Run();
        } catch (...) {
            // A failure that is not Python's (memory) ends this job, not the host.
            ok = false;
        }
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
