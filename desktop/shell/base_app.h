// The application object of the desktop program: the start-up steps in their fixed order, the
// run loop with its idle work, and the ordered shut-down. `CBaseApp` holds what does not depend
// on the analyzer model; `C6573App` supplies the model "6573".
#pragma once

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/core/defaults.h"
#include "desktop/core/interupt_func.h"
#include "desktop/records/file_subsystem.h"

class CMainFrameBase;
class CSingleInstance;
class CCrashHandler;
class CServiceModeFollower;
class CAnalyzerStartup;
class CUiTicker;
class CShellReportServices;
class QSocketNotifier;
class CLogWindowSink;
class CMessageSink;

// Where the program keeps its settings file, log, "Log" folder and data folders. On this system
// the program's own folder is not writable: the home stands in for it.
struct SAppOptions {
    QString home;                 // QVX_HOME or --home; default: the user's data folder
    QString runtimeFolder;        // where the single-instance lock lies; default XDG_RUNTIME_DIR
    QStringList files;            // files named on the command line
    bool quitAfterStart = false;  // --quit: start, report, close (scripted runs)
    bool dialogs = true;          // false: messages go to the standard error, safe answers
    // Where the analyzers are reached (tests and the demo run the controller on ports of their
    // own): the link's TCP port and the discovery datagrams' "address:port"; empty or 0: the
    // analyzer's defaults.
    int linkPort = 0;
    QString discovery;
};

// Reads the command line (`6573 [--home DIR] [--runtime DIR] [--quit] [--link-port N]
// [--discovery ADDRESS:PORT] [files...]`) and the environment.
SAppOptions ParseAppOptions(const QStringList& arguments);
// The arguments a restart at the next login passes to the program: its home, and the analyzers'
// link port and discovery address where this start was given them.
std::vector<std::string> RunOnceArgumentsOf(const SAppOptions& options);

// What the program ships beside itself for its users (the adsorptive files of "param"), copied
// into the home's folders of the same names where the home has no file of that name; answers
// the number of files copied.
int InstallShippedFiles(const QString& programFolder, const QString& home);

// The QApplication of the program: an exception that escapes an event handler is caught here
// and ends the run loop instead of unwinding through Qt.
class CShellApplication : public QApplication {
public:
    CShellApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    bool ExceptionEscaped() const { return m_exception; }
    // A new run loop starts without the exception an earlier one ended on.
    void ClearExceptionEscaped() { m_exception = false; }

private:
    bool m_exception = false;
};

// The default documents of the model come from the sample kinds; until they register a factory
// the program runs without default documents.
using DefaultDocumentFactory =
    std::function<CCoordSubset*(CFileManager&, const CFileSpec&, int32_t accessMode)>;
void SetDefaultSampleFactory(DefaultDocumentFactory factory);

// The message sink of the running program: the log window sink over the main window (its log
// window an MDI child of the frame). Without dialogs messages go to the standard error and
// questions take their safe answers.
std::shared_ptr<CLogWindowSink> MakeFrameMessageSink(CMainFrameBase& frame, bool dialogs);

class CBaseApp : public CFileSubsystemHost, public CDefaultsHost {
public:
    explicit CBaseApp(SAppOptions options);
    ~CBaseApp() override;
    CBaseApp(const CBaseApp&) = delete;
    CBaseApp& operator=(const CBaseApp&) = delete;

    // The start-up sequence; true when the program is to run. A failed start runs ExitInstance.
    bool InitInstance();
    // The run loop; answers the exit code.
    int Run();
    // One idle pass: true when more idle time is wanted.
    bool OnIdle(int count);
    virtual int ExitInstance();

    CMainFrameBase* MainFrame() const { return m_frame.get(); }
    CDefaults* Defaults() const { return m_defaults.get(); }
    CFileSubsystem* FileSubsystem() const { return m_files.get(); }
    const SAppOptions& Options() const { return m_options; }
    const QString& Title() const { return m_title; }
    // Whether this start found the program running and handed its files over.
    bool HandedOver() const { return m_handedOver; }
    // What start-up and shut-down did, one line each (the scripted run prints it).
    const QStringList& Trace() const { return m_trace; }
    // Whether the program was asked to end (SIGTERM, Ctrl-C): it is then ending on its own, and
    // whoever drives it stops waiting.
    static bool EndRequested();

    // CFileSubsystemHost
    CProfileFile& GetSettings() override;
    CStr GetProgramFolder() override;
    CStr GetDefaultSampleSpec() override;
    bool IsOptionKeySet(int n) override;
    CStr GetUserDataDirectory() override;
    CCoordSubset* CreateDefaultDocument(CFileManager& manager, const CFileSpec& fileSpec,
                                        int32_t mode) override;
    bool RunPasswordDialog(int mode) override;
    void BindMenuCommand(uint16_t command, std::function<bool(uint16_t)> handler) override;
    void BindMenuCheck(uint16_t command, std::function<bool()> checked) override;

    // CDefaultsHost
    void SetOptionKey(int n) override;
    void ClearOptionKey(int n) override;
    bool RunServiceModePrompt(const CStr& caption, const CStr& scope) override;
    uint32_t StartTimer(uint32_t id, uint32_t periodMs) override;
    void KillTimer(uint32_t id) override;
    void PostMainWindowMessage(uint32_t message) override;
    bool RunDefaultsDialog(SGridDefaults& values) override;

protected:
    virtual bool RequiresAccountLogin() { return false; }
    virtual void SetupModel() = 0;
    virtual std::unique_ptr<CMainFrameBase> CreateMainFrame() = 0;
    virtual std::unique_ptr<CFileSubsystem> CreateFileSubsystem() = 0;
    virtual bool InitSampleServices(CFileSubsystem&) { return true; }
    virtual void SetupFrame(CMainFrameBase& frame) = 0;
    virtual void StartInstruments() = 0;
    // Before the main window goes: the instruments and what they bound to it.
    virtual void ShutdownInstruments() {}

    bool Fail(int messageId, const CStr& arg = CStr());
    void Note(const QString& line);

    SAppOptions m_options;
    QString m_title;
    QStringList m_trace;

private:
    // The single-instance check: false when a program already runs on this home (the files are
    // handed to it, or its window brought forward).
    bool AcquireInstance();
    // Tells the user of the reports faults left since the program last told of them.
    void TellOfEarlierCrashes();
    void PrepareHome();
    // The form framework reads the administrator's restriction and the user type from its own
    // settings; they follow the file subsystem, which reads the system-wide files.
    void SyncUiAccessSettings();
    void StartIdle();
    void WatchEndSignals();

    std::unique_ptr<CSingleInstance> m_instance;
    // The sink before the main window; back in place before the main window goes.
    std::shared_ptr<CMessageSink> m_plainSink;
    std::unique_ptr<CDefaults> m_defaults;
    std::unique_ptr<CMainFrameBase> m_frame;
    std::unique_ptr<CFileSubsystem> m_files;
    std::unique_ptr<QSocketNotifier> m_endNotifier;
    // Carries out a request to end: closes what holds a modal loop, then the main window.
    std::unique_ptr<QTimer> m_endTicker;
    bool m_endKept = false;
    std::unique_ptr<QTimer> m_idleCheck;
    std::unique_ptr<QTimer> m_idleRun;
    std::map<uint32_t, std::unique_ptr<QTimer>> m_timers;
    std::map<uint16_t, std::function<bool()>> m_checks;
    int m_idleCount = 0;
    bool m_handedOver = false;
    bool m_exited = false;
    // An end request without dialogs: refused once because an unsaved document could not be
    // kept; the exit code tells that changes went to recovery copies (2) or were given up (3).
    bool m_endRefused = false;
    int m_endCode = 0;
};

class CFramePortSampleHost;

class C6573App : public CBaseApp {
public:
    explicit C6573App(SAppOptions options);
    ~C6573App() override;
    int ExitInstance() override;
    // The analyzers' start (null before the instruments start and after they are shut down).
    CAnalyzerStartup* Analyzers() const { return m_analyzers.get(); }

protected:
    void SetupModel() override;
    std::unique_ptr<CMainFrameBase> CreateMainFrame() override;
    std::unique_ptr<CFileSubsystem> CreateFileSubsystem() override;
    bool InitSampleServices(CFileSubsystem& files) override;
    void SetupFrame(CMainFrameBase& frame) override;
    void StartInstruments() override;
    void ShutdownInstruments() override;

private:
    std::unique_ptr<CServiceModeFollower> m_serviceMode;
    std::unique_ptr<CAnalyzerStartup> m_analyzers;
    std::unique_ptr<CUiTicker> m_linkTicker;
    std::unique_ptr<CShellReportServices> m_reports;
    std::unique_ptr<CFramePortSampleHost> m_portHost;
    // The process-control runs: one sample per idle step.
    std::unique_ptr<CIntrFuncQueue> m_reportJobs;
};

// The model name, given to the file subsystem, the default sample and the model set-up.
inline constexpr char16_t kModelName[] = u"6573";
// The version the title and the crash reports name.
inline constexpr char kProductVersion[] = "1.00";
