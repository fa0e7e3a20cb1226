#include "desktop/shell/base_app.h"
#include "desktop/editors/isotherm/dft_report_editor.h"
#include "desktop/editors/isotherm/hoa_report_editor.h"
#include "desktop/python/udr_register.h"
#include "desktop/reportdialogs/report_dest_dialog.h"

#include <fcntl.h>
#include <unistd.h>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMdiArea>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <stdexcept>

#include "desktop/control/frames/analysis_frame.h"
#include "desktop/core/app_paths.h"
#include "desktop/core/interupt_func.h"
#include "desktop/core/log.h"
#include "desktop/core/restart_registration.h"
#include "desktop/instrument/dialogs/inst_dialogs.h"
#include "desktop/instrument/dialogs/log_window.h"
#include "desktop/instrument/installed_ini.h"
#include "desktop/prep/flowgas/brennix_chain.h"
#include "desktop/prep/halvicon/hlv_chain.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/file_spec.h"
#include "desktop/records/subset_file.h"
#include "desktop/report/report_options.h"
#include "desktop/reportdialogs/report_dest_dialog.h"
#include "desktop/sample/sample.h"
#include "desktop/scripts/scr_library.h"
#include "desktop/scripts/service/service_analysis_state.h"
#include "desktop/scripts/service/service_file_commands.h"
#include "desktop/scripts/service/service_wizard.h"
#include "desktop/scripts/service_commands.h"
#include "desktop/shell/account_info.h"
#include "desktop/shell/analyzer_systems.h"
#include "desktop/shell/crash_handler.h"
#include "desktop/shell/end_request.h"
#include "desktop/shell/file_list_selector.h"
#include "desktop/shell/file_selector.h"
#include "desktop/shell/main_frame.h"
#include "desktop/shell/model_6573.h"
#include "desktop/shell/option_keys.h"
#include "desktop/shell/port_sample_host.h"
#include "desktop/shell/report_services.h"
#include "desktop/shell/restricted_options.h"
#include "desktop/shell/selector_settings.h"
#include "desktop/shell/shell_document.h"
#include "desktop/shell/single_instance.h"
#include "desktop/shell/version_info.h"
#include "desktop/spc/spc_manager.h"
#include "desktop/spc/spc_report.h"
#include "desktop/ui/dir_select_edit_field.h"
#include "desktop/ui/program_icons.h"
#include "desktop/ui/qt_message_sink.h"
#include "desktop/ui/settings_dialogs.h"
#include "desktop/ui/ui_env.h"
#include "desktop/viewer/report_select_dlg.h"
#include "platform/desktop/event_loop.h"

namespace {
int g_endPipe[2] = {-1, -1};
volatile sig_atomic_t g_endRequested = 0;
// A request to end is carried out within this time whatever the program is doing: a run loop
// that does not come back (a step blocked outside the event loop) is ended by the alarm.
constexpr unsigned kEndLimitSeconds = 15;
constexpr int kEndTickMs = 50;
// A program already runs on this home but did not take the hand-over.
constexpr int kMsgAlreadyRunningNoAnswer = 39010;
// The last run ended on a fault; its report's path.
constexpr int kMsgEarlierCrash = 39011;
// The title of the filter of every picture a report header draws.
constexpr int kTxtPictureFiles = 39012;

void OnEndAlarm(int) {
    _exit(128 + SIGTERM);
}

void OnEndSignal(int) {
    if (g_endRequested == 0) {
        g_endRequested = 1;
        struct sigaction sa {};
        sa.sa_handler = OnEndAlarm;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGALRM, &sa, nullptr);
        alarm(kEndLimitSeconds);
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_endPipe[1], &byte, 1);
}

// Closes the dialog, message box or menu that holds a modal loop open, as Cancel would; false
// when none is open.
bool CloseOneModalWindow() {
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return true;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
        return false;
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
    } else {
        modal->close();
    }
    return true;
}

DefaultDocumentFactory& DefaultSampleFactory() {
    static DefaultDocumentFactory factory;
    return factory;
}

// Messages of a run without dialogs: written to the standard error, answered safely.
class CConsoleMessageSink : public CMessageSink {
public:
    int32_t ShowMessage(const CStr& text, int32_t kind, void*, bool) override {
        std::fprintf(stderr, "6573: %s\n", text.ToUtf8().c_str());
        return SafeAnswer(kind);
    }
};

// The program's sink once the main window is there: the log window opens in the main window's
// area. Without dialogs the messages still go to the standard error with their safe answers.
class CFrameLogSink : public CLogWindowSink {
public:
    explicit CFrameLogSink(bool dialogs) : m_dialogs(dialogs) {}
    int32_t ShowMessage(const CStr& text, int32_t kind, void* parent, bool noteLayout) override {
        if (!m_dialogs) {
            return m_console.ShowMessage(text, kind, parent, noteLayout);
        }
        return CLogWindowSink::ShowMessage(text, kind, parent, noteLayout);
    }

private:
    bool m_dialogs;
    CConsoleMessageSink m_console;
};
}  // namespace

std::shared_ptr<CLogWindowSink> MakeFrameMessageSink(CMainFrameBase& frame, bool dialogs) {
    auto sink = std::make_shared<CFrameLogSink>(dialogs);
    QPointer<CMainFrameBase> main(&frame);
    sink->SetMainWindow([main]() -> QWidget* { return main.data(); });
    sink->SetWindowPlacer([main](QWidget* window) {
        if (main) {
            main->Client()->addSubWindow(window);
        }
    });
    return sink;
}

void SetDefaultSampleFactory(DefaultDocumentFactory factory) {
    DefaultSampleFactory() = std::move(factory);
}

SAppOptions ParseAppOptions(const QStringList& arguments) {
    SAppOptions o;
    o.home = qEnvironmentVariable("QVX_HOME");
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--home") && i + 1 < arguments.size()) {
            o.home = arguments[++i];
        } else if (a == QLatin1String("--quit")) {
            o.quitAfterStart = true;
        } else if (a == QLatin1String("--runtime") && i + 1 < arguments.size()) {
            o.runtimeFolder = arguments[++i];
        } else if (a == QLatin1String("--link-port") && i + 1 < arguments.size()) {
            o.linkPort = arguments[++i].toInt();
        } else if (a == QLatin1String("--discovery") && i + 1 < arguments.size()) {
            o.discovery = arguments[++i];
        } else {
            o.files << QFileInfo(a).absoluteFilePath();
        }
    }
    if (o.home.isEmpty()) {
        o.home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                 QStringLiteral("/quorvane/6573");
    }
    o.dialogs = QGuiApplication::platformName() != QLatin1String("offscreen") &&
                QGuiApplication::platformName() != QLatin1String("minimal");
    return o;
}

std::vector<std::string> RunOnceArgumentsOf(const SAppOptions& options) {
    std::vector<std::string> arguments{"--home",
                                       QFileInfo(options.home).absoluteFilePath().toStdString()};
    if (options.linkPort > 0 && options.linkPort < 65536) {
        arguments.push_back("--link-port");
        arguments.push_back(std::to_string(options.linkPort));
    }
    if (!options.discovery.isEmpty()) {
        arguments.push_back("--discovery");
        arguments.push_back(options.discovery.toStdString());
    }
    return arguments;
}

CShellApplication::CShellApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool CShellApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Unwinding through Qt's event dispatch is not safe: end the loop here and let the run
        // loop shut down in order.
        m_exception = true;
        exit(1);
        return false;
    }
}

CBaseApp::CBaseApp(SAppOptions options) : m_options(std::move(options)) {}

CBaseApp::~CBaseApp() {
    if (!m_exited) {
        ExitInstance();
    }
}

void CBaseApp::Note(const QString& line) {
    m_trace << line;
    if (m_options.quitAfterStart || !m_options.dialogs) {
        // A scripted run (or a test) follows the program as it goes, not only after the end.
        std::printf("6573: %s\n", line.toLocal8Bit().constData());
        std::fflush(stdout);
    }
}

bool CBaseApp::Fail(int messageId, const CStr& arg) {
    if (messageId != 0) {
        CLogMessage msg;
        if (arg.ToUtf8().empty()) {
            msg.ShowWarningId(static_cast<unsigned>(messageId));
        } else {
            msg.ShowWarning(CStr(LoadFormat(static_cast<unsigned>(messageId)) % arg));
        }
    }
    Note(QStringLiteral("start-up failed (message %1)").arg(messageId));
    return false;
}

int InstallShippedFiles(const QString& programFolder, const QString& home) {
    int installed = 0;
    if (programFolder.isEmpty()) return installed;
    // "scripts": the example user report and the description of the qvx module.
    for (const char* folder : {"param", "scripts"}) {
        const QDir from(programFolder + '/' + QLatin1String(folder));
        const QDir to(home + '/' + QLatin1String(folder));
        if (!from.exists() || from.canonicalPath() == to.canonicalPath()) continue;
        for (const QFileInfo& file : from.entryInfoList(QDir::Files | QDir::Readable)) {
            const QString target = to.filePath(file.fileName());
            // The user's own copy, changed or not, is never replaced.
            if (QFileInfo::exists(target)) continue;
            if (QFile::copy(file.absoluteFilePath(), target)) {
                // A copy of a read-only installation is the user's to change.
                QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
                ++installed;
            }
        }
    }
    return installed;
}

void CBaseApp::PrepareHome() {
    // The text tables lie beside the real program; everything the program writes goes to the
    // home, which stands in for the program's folder from here on.
    StringTable::EnsureLoaded();
    const QString exe = QFileInfo(GetProgramFilePath().ToQString()).fileName();
    const QString shippedFolder = QFileInfo(GetProgramFilePath().ToQString()).path();
    QDir().mkpath(m_options.home);
    const QString programPath = m_options.home + '/' + (exe.isEmpty() ? "6573" : exe);
    SetProgramFilePath(CStr::FromQString(programPath));
    // A restart after a run that was still open comes back in this home, and looks for its
    // analyzers where this start was told to look. The registration is this home's own: a
    // program in another home of the same user neither replaces it nor takes it away.
    SetRunOnceEntryKey(CSingleInstance::HomeKey(m_options.home).toStdString());
    SetRunOnceArguments(RunOnceArgumentsOf(m_options));
    const QString ini = QFileInfo(programPath).path() + '/' +
                        QFileInfo(programPath).completeBaseName() + QStringLiteral(".INI");
    if (!QFileInfo::exists(ini)) {
        // The first start makes an empty settings file; every value has its default.
        QFile f(ini);
        if (f.open(QIODevice::WriteOnly)) {
            f.write("[private]\n");
        }
    }
    // What the installer lays out beside the program on other systems: the data folders the
    // directory table points at, and the folder of the crash reports.
    for (const char* folder : {"data", "param", "service/userdiag", "service/template", "referenc",
                               "Libraries", "scripts", "Log"}) {
        QDir(m_options.home).mkpath(QString::fromLatin1(folder));
    }
    InstallShippedFiles(shippedFolder, m_options.home);
    // The installer would also enter the installation in the list of this computer's programs,
    // by which each one checks that its instruments' serial numbers and addresses are its own.
    RegisterInstalledProgram(QFileInfo(programPath).absoluteFilePath().toStdString());
    CCrashHandler::SetLogFolder((m_options.home + QStringLiteral("/Log")).toStdString());
}

void CBaseApp::TellOfEarlierCrashes() {
    // A fault could only leave its report: the user learns of it now, over the main window.
    const std::string log = (m_options.home + QStringLiteral("/Log")).toStdString();
    for (const std::string& report : CCrashHandler::TakeUntoldReports(log)) {
        const QString path = QString::fromStdString(report);
        Note(QStringLiteral("earlier crash: %1").arg(path));
        CLogMessage().ShowWarning(CStr::FromQString(UiFormat(kMsgEarlierCrash, {path})));
    }
}

bool CBaseApp::AcquireInstance() {
    StringTable::EnsureLoaded();
    m_instance =
        std::make_unique<CSingleInstance>(GetProgramName().ToQString(), m_options.runtimeFolder,
                                          CSingleInstance::HomeKey(m_options.home));
    if (m_instance->Acquire()) {
        return true;
    }
    m_handedOver = m_instance->HandOver(m_options.files);
    m_instance.reset();
    // The log lies in the home and belongs to the first: the message goes to the user directly.
    int messageId = 0;
    if (!m_handedOver) {
        messageId = kMsgAlreadyRunningNoAnswer;
        Note(QStringLiteral("already running: no answer"));
    } else if (!m_options.files.isEmpty()) {
        messageId = 1000;
        Note(QStringLiteral("already running: %1 file(s) handed over").arg(m_options.files.size()));
    } else {
        // The first's window comes forward: that is the whole answer.
        Note(QStringLiteral("already running: brought forward"));
    }
    if (messageId != 0) {
        if (const std::shared_ptr<CMessageSink> sink = GetMessageSink()) {
            sink->ShowMessage(StringTable::Visible(static_cast<unsigned>(messageId)), kMsgWarning,
                              nullptr, false);
        }
    }
    return false;
}

bool CBaseApp::InitInstance() {
    // 1: the settings key.
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    if (!m_options.dialogs) {
        SetMessageSink(std::make_shared<CConsoleMessageSink>());
    } else {
        SetMessageSink(std::make_shared<CQtMessageSink>());
    }
    // 7, taken first: one program per home. A second start on the same home touches nothing in
    // it: it hands its files to the first, or only brings the first's window forward.
    if (!AcquireInstance()) {
        return false;
    }
    PrepareHome();
    // 4: no run-as account check in this program.
    if (RequiresAccountLogin()) {
        ::SetOptionKey(kOptionAccountMode);
        return Fail(0);
    }
    // 5: the application log.
    if (!CLogMessage::IsLogReady() && !CLogMessage::OpenLog()) {
        return Fail(0);
    }
    Note(QStringLiteral("log: %1").arg(CLogMessage::GetLogFileSpec().ToQString()));
    // The restart registration is used once, as the system's own run-once entries are: the
    // entry that started this run (or that an ended run left) goes, and an operation that wants
    // the next restart writes it again while it runs.
    if (!IsRunOnceHeld()) {
        DeleteRunOnceValue();
    }
    // 9-11: help file and title.
    m_title = FormatAppTitle(ProgramVersion());
    // Every window of the program without an icon of its own (the analyzers' windows, message
    // boxes) shows the program's, not the toolkit's logo.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setWindowIcon(ProgramIcon(kIconFamilyKind2));
    // 12: the defaults object and its settings file.
    m_defaults = std::make_unique<CDefaults>(this);
    if (!m_defaults->IsReady()) {
        m_defaults.reset();
        return Fail(1558);
    }
    Note(QStringLiteral("settings: %1").arg(m_defaults->GetSettingsFilePath().ToQString()));
    // 13: model features and option flags.
    SetupModel();
    // 14-16: the main frame and its menu.
    m_frame = CreateMainFrame();
    if (!m_frame) {
        return Fail(0);
    }
    m_frame->setWindowTitle(m_title);
    m_frame->m_settingsFile = m_defaults->GetSettingsFilePath();
    // From here on messages and the log window belong to the main window.
    m_plainSink = GetMessageSink();
    SetMessageSink(MakeFrameMessageSink(*m_frame, m_options.dialogs));
    // 17: the debug state list on command 1262.
    DebugShowState::Create();
    m_frame->MenuEvents().Subscribe(
        kEvMenuCommand, this,
        [](zEvent*) {
            std::fputs(DebugShowState::StatusText().c_str(), stderr);
            return 1;
        },
        1262, 1262);
    // 18-20: the file subsystem and the sample services.
    m_files = CreateFileSubsystem();
    if (m_files) {
        // Building the table loads the user's locations too: loading them again would warn a
        // second time about every data folder that is missing.
        m_files->BuildDirectoryTable();
        if (!InitSampleServices(*m_files)) {
            m_files->SetInitialised(false);
        } else {
            m_files->SetInitialised(true);
        }
    }
    if (!m_files || !m_files->IsInitialised()) {
        m_defaults.reset();
        m_files.reset();
        return Fail(1559);
    }
    SyncUiAccessSettings();
    m_frame->m_documentFolder = m_files->GetTypeDirectory(300);
    if (m_frame->m_documentFolder.ToUtf8().empty()) {
        m_frame->m_documentFolder = CStr::FromQString(m_options.home);
    }
    // 21-23: the frame's commands, the model's file types, the subsystems' commands.
    if (m_frame->InitFrame() == 0) {
        return Fail(0);
    }
    SetupFrame(*m_frame);
    m_files->RegisterMenuHandlers();
    m_defaults->RegisterMenuHandlers();
    m_frame->MenuEvents().Subscribe(kEvMenuShow, this, [this](zEvent*) {
        SyncUiAccessSettings();
        for (const auto& [command, checked] : m_checks) {
            if (QAction* a = m_frame->Action(command)) {
                a->setCheckable(true);
                a->setChecked(checked());
            }
        }
        return 0;
    });
    m_frame->onClosing = [this]() {
        if (m_defaults) {
            m_defaults->Save();
        }
        if (m_files) {
            m_files->SaveUserSettings();
        }
    };
    // 24-25: the default documents, when the sample kinds have given their factory.
    bool defaultsLoaded = true;
    int32_t lastResult = 0;
    if (DefaultSampleFactory()) {
        defaultsLoaded = m_files->LoadDefaultDocuments();
        lastResult = m_files->GetFileManager().GetLastError();
    }
    // 26: the splash picture is shown only by choice, and never in a run without dialogs.
    int32_t showSplash = 0;
    GetSettings().ReadInt(CStr(u"private"), CStr(u"ShowSplash"), showSplash, 0);
    if (ShouldShowSplash(showSplash, m_options.dialogs, m_options.home)) {
        ShowSplash(m_options.home);
    }
    // 27: the instruments start once the loop runs.
    StartInstruments();
    // 28: the main window appears where it was.
    m_frame->RestorePlacement(m_defaults->GetSettingsFilePath());
    // From here a request to end closes the main window: also while a file named on the command
    // line is opening and a message about it waits.
    WatchEndSignals();
    // Files handed over by later starts on this home (none: this window only comes forward),
    // and the ones named on this command line.
    const bool listening = m_instance->Listen([this](const QStringList& files) {
        if (files.isEmpty()) {
            Note(QStringLiteral("asked to come forward"));
        } else {
            Note(QStringLiteral("files handed over: %1").arg(files.join(' ')));
        }
        if (m_frame) {
            if (!files.isEmpty()) {
                m_frame->OpenFiles(files);
            }
            if (m_frame->isMinimized()) {
                m_frame->showNormal();
            }
            m_frame->raise();
            m_frame->activateWindow();
        }
    });
    if (!listening) {
        // Still the only program on this home (the lock holds), but a later start cannot hand
        // its files over: it will say that this one does not answer.
        Note(QStringLiteral("not listening for later starts on %1").arg(m_instance->SocketPath()));
    }
    if (!m_options.files.isEmpty()) {
        m_frame->OpenFiles(m_options.files);
    }
    StartIdle();
    // 29-30: the default documents must have loaded.
    const CStr defaultSample = m_defaults->GetDefaultSampleSpec();
    if (lastResult == 13) {
        return Fail(3353, defaultSample);
    }
    if (!defaultsLoaded) {
        return Fail(3355, defaultSample);
    }
    TellOfEarlierCrashes();
    Note(QStringLiteral("started: %1").arg(m_title));
    return true;
}

bool CBaseApp::EndRequested() {
    return g_endRequested != 0;
}

void CBaseApp::WatchEndSignals() {
    // A request to end (SIGTERM at log-out, Ctrl-C) closes the main window as the user would:
    // the close sequence asks about unsaved documents and shuts down in order.
    if (g_endPipe[0] < 0 && ::pipe2(g_endPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    m_endNotifier = std::make_unique<QSocketNotifier>(g_endPipe[0], QSocketNotifier::Read);
    QObject::connect(m_endNotifier.get(), &QSocketNotifier::activated, [this]() {
        char buffer[16];
        while (::read(g_endPipe[0], buffer, sizeof buffer) > 0) {
        }
        Note(QStringLiteral("asked to end"));
        if (!m_frame || m_endTicker) {
            return;
        }
        // The request may come while a dialog or message box runs its own loop (the session
        // ends, the user is gone): each is closed as Cancel would close it, one a tick, until
        // none is left; then the unsaved changes go to recovery copies (nobody may be there to
        // answer the save question, and the document files stay as they were) and the main
        // window closes. A dialog opened on the way out is closed the same way.
        m_endTicker = std::make_unique<QTimer>();
        m_endTicker->setInterval(kEndTickMs);
        QObject::connect(m_endTicker.get(), &QTimer::timeout, [this]() {
            if (CloseOneModalWindow() || !m_frame) {
                return;
            }
            if (!m_endKept) {
                m_endKept = true;
                const SUnsavedOutcome outcome = KeepUnsavedDocuments(
                    *m_frame, m_options.home + QStringLiteral("/Recovery"), m_endRefused);
                for (const QString& copy : outcome.kept) {
                    Note(QStringLiteral("unsaved changes kept in %1").arg(copy));
                    m_endCode = std::max(m_endCode, 2);
                }
                for (const QString& file : outcome.dropped) {
                    Note(QStringLiteral("unsaved changes of %1 given up").arg(file));
                    m_endCode = 3;
                }
                if (!outcome.notKept.isEmpty()) {
                    Note(QStringLiteral("unsaved changes of %1 could not be kept: not ending; a "
                                        "second request ends without them")
                             .arg(outcome.notKept.join(QStringLiteral(", "))));
                    m_endRefused = true;
                    m_endKept = false;
                    m_endTicker->stop();
                    m_endTicker.release()->deleteLater();
                    alarm(0);
                    g_endRequested = 0;
                    return;
                }
            }
            if (m_frame->isVisible()) {
                m_frame->close();
            } else {
                // Closed before the run loop started (the request came during the start):
                // the loop ends as soon as it runs.
                QCoreApplication::exit(0);
            }
        });
        m_endTicker->start();
    });
    struct sigaction sa {};
    sa.sa_handler = OnEndSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

void CBaseApp::StartIdle() {
    // Idle work runs from a zero-interval timer while a background queue has work; a slow check
    // notices new work.
    m_idleRun = std::make_unique<QTimer>();
    m_idleRun->setInterval(0);
    QObject::connect(m_idleRun.get(), &QTimer::timeout, [this]() {
        if (!OnIdle(m_idleCount++)) {
            m_idleRun->stop();
        }
    });
    m_idleCheck = std::make_unique<QTimer>();
    m_idleCheck->setInterval(100);
    QObject::connect(m_idleCheck.get(), &QTimer::timeout, [this]() {
        if (!m_idleRun->isActive() && RunIntrFuncQueues()) {
            m_idleCount = 2;
            m_idleRun->start();
        }
    });
    m_idleCheck->start();
}

bool CBaseApp::OnIdle(int count) {
    if (count < 2) {
        return true;
    }
    return RunIntrFuncQueues();
}

int CBaseApp::Run() {
    if (m_options.quitAfterStart && m_frame) {
        QTimer::singleShot(0, m_frame.get(), [this]() { m_frame->close(); });
    }
    int code = 0;
    bool escaped = false;
    auto* shell = dynamic_cast<CShellApplication*>(QCoreApplication::instance());
    if (shell) shell->ClearExceptionEscaped();
    try {
        code = QApplication::exec();
    } catch (...) {
        escaped = true;
    }
    if (g_endRequested != 0) {
        // The shut-down gets a time of its own.
        alarm(kEndLimitSeconds);
    }
    if (shell) escaped = escaped || shell->ExceptionEscaped();
    if (escaped) {
        Note(QStringLiteral("an exception ended the run loop"));
        if (m_instance) {
            m_instance->Release();
        }
        CLogMessage().ShowWarningId(3034);
        ExitInstance();
        return 1;
    }
    const int exitCode = ExitInstance();
    if (code == 0 && exitCode == 0) {
        return m_endCode;
    }
    return code != 0 ? code : exitCode;
}

int CBaseApp::ExitInstance() {
    if (m_exited) {
        return 0;
    }
    m_exited = true;
    ShutdownInstruments();
    m_endNotifier.reset();
    m_endTicker.reset();
    m_idleCheck.reset();
    m_idleRun.reset();
    m_timers.clear();
    DebugShowState::Release();
    // The document windows and their documents go before the file subsystem they use.
    if (m_frame) {
        m_frame->DestroyAllContainers();
    }
    m_files.reset();
    if (m_plainSink) {
        // The log window and the notes go with the main window: the plain sink takes over.
        SetMessageSink(m_plainSink);
        m_plainSink.reset();
    }
    m_frame.reset();
    m_defaults.reset();
    if (m_instance) {
        m_instance->Release();
        m_instance.reset();
    }
    Note(QStringLiteral("shut down"));
    if (g_endRequested != 0) {
        // Shut down in order: the last resort is not needed.
        alarm(0);
    }
    return 0;
}

CProfileFile& CBaseApp::GetSettings() {
    return m_defaults->GetProgramProfile();
}

CStr CBaseApp::GetProgramFolder() {
    return ::GetProgramFolder();
}

CStr CBaseApp::GetDefaultSampleSpec() {
    return m_defaults ? m_defaults->GetDefaultSampleSpec() : CStr();
}

bool CBaseApp::IsOptionKeySet(int n) {
    return ::IsOptionKeySet(n);
}

CStr CBaseApp::GetUserDataDirectory() {
    CAccountInfo::Instance().SetUserDataDirectory(m_options.home);
    return CStr::FromQString(CAccountInfo::Instance().GetUserDataDirectory());
}

CCoordSubset* CBaseApp::CreateDefaultDocument(CFileManager& manager, const CFileSpec& fileSpec,
                                              int32_t mode) {
    return DefaultSampleFactory() ? DefaultSampleFactory()(manager, fileSpec, mode) : nullptr;
}

bool CBaseApp::RunPasswordDialog(int mode) {
    return RunOptionsPasswordDialog(m_frame.get(), AdministratorKeys(),
                                    mode == 0 ? COptionsPassword::kSet : COptionsPassword::kCheck);
}

void CBaseApp::BindMenuCommand(uint16_t command, std::function<bool(uint16_t)> handler) {
    if (!m_frame) {
        return;
    }
    m_frame->MenuEvents().Subscribe(
        kEvMenuCommand, this,
        [handler](zEvent* e) { return handler(static_cast<uint16_t>(e->id)) ? 1 : 0; }, command,
        command);
}

void CBaseApp::BindMenuCheck(uint16_t command, std::function<bool()> checked) {
    m_checks[command] = std::move(checked);
}

void CBaseApp::SetOptionKey(int n) {
    ::SetOptionKey(n);
}

void CBaseApp::ClearOptionKey(int n) {
    ::ClearOptionKey(n);
}

bool CBaseApp::RunServiceModePrompt(const CStr& caption, const CStr&) {
    return RunServiceModePromptDialog(m_frame.get(), AdministratorKeys(), caption);
}

uint32_t CBaseApp::StartTimer(uint32_t id, uint32_t periodMs) {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(static_cast<int>(periodMs));
    QObject::connect(timer.get(), &QTimer::timeout, [this, id]() {
        if (id == CDefaults::kServiceTimerId && m_defaults) {
            m_defaults->CheckServiceModeTimeout();
        }
    });
    timer->start();
    m_timers[id] = std::move(timer);
    return id;
}

void CBaseApp::KillTimer(uint32_t id) {
    m_timers.erase(id);
}

void CBaseApp::PostMainWindowMessage(uint32_t message) {
    if (m_frame) {
        m_frame->PostFrameMessage(static_cast<int>(message));
    }
}

bool CBaseApp::RunDefaultsDialog(SGridDefaults& values) {
    return ::RunDefaultsDialog(m_frame.get(), values);
}

// ----- the model "6573"

C6573App::C6573App(SAppOptions options) : CBaseApp(std::move(options)) {}

C6573App::~C6573App() {
    C6573App::ExitInstance();
}

namespace {
// The idle queue of the process-control runs.
constexpr uint32_t kSPCJobQueueId = 25;
}  // namespace

void C6573App::SetupModel() {
    SetupModelOptions();
    SetupModelFlags();
    m_serviceMode = std::make_unique<CServiceModeFollower>();
}

std::unique_ptr<CMainFrameBase> C6573App::CreateMainFrame() {
    auto frame = std::make_unique<CMainFrameBase>(201, nullptr);
    CMainFrameBase* raw = frame.get();
    frame->SetNewMethodWizard([raw]() { RunNewMethodWizard(*raw); });
    return frame;
}

void CBaseApp::SyncUiAccessSettings() {
    if (!m_files) return;
    UiSettings().restrictUser = m_files->m_restricted != 0;
    UiSettings().userType = m_files->m_userType;
    UiSettings().alwaysOpenEditView = m_files->IsAlwaysOpenEditView();
}

std::unique_ptr<CFileSubsystem> C6573App::CreateFileSubsystem() {
    auto files = std::make_unique<CFileSubsystem>(CStr(kModelName), this);
    // The libraries' document kinds make their documents on the program's file manager, which
    // the subsystem has just set; no document opens before the subsystem is initialised.
    RegisterModelServices(GetUserDataDirectory());
    RegisterUserDefinedReports(Defaults());
    m_reports = std::make_unique<CShellReportServices>(files->GetFileManager());
    m_reports->settings = &GetSettings();
    SetBatchReportServices(m_reports.get());
    // Convert Files makes a sample file of each older program's file it is given.
    CFileManager* manager = &files->GetFileManager();
    SetFileConverter([manager](const QString& source, const QString& target, int, QString& error) {
        CStr errors;
        const std::unique_ptr<CGasAdsSample> made =
            CGasAdsSample::CreateFromOldFile(manager, CFileSpec(CStr::FromQString(source)),
                                             CFileSpec(CStr::FromQString(target)), errors);
        error = errors.ToQString().trimmed();
        return made != nullptr;
    });
    return files;
}

bool C6573App::InitSampleServices(CFileSubsystem& files) {
    CMainFrameBase* frame = MainFrame();
    // The process-control manager keeps its variable list beside the program and binds its
    // commands of the Options menu.
    SSPCMenuHost spc;
    spc.menuEvents = &frame->MenuEvents();
    spc.mainWindow = frame;
    spc.enableCommand = [frame](int command, bool on) {
        if (QAction* a = frame->Action(command)) a->setEnabled(on);
    };
    spc.isOptionKeySet = [](int n) { return ::IsOptionKeySet(n); };
    StartSPCManager(::GetProgramFolder(), spc);
    // The heat-of-adsorption editor reads its sample files through the program's file manager
    // and shows its report in the frame's report windows.
    SetupHOAMenuProcessing(frame->MenuEvents(), frame, &files.GetFileManager(), frame);
    // The service commands choose their files with the program's selector and open report files
    // in the frame's report windows.
    SetServiceFileSelector(
        [frame](const SServiceFileSelection& s) { return frame->SelectServiceFiles(s); });
    SetReportFileOpener([frame](const CStr& path) { frame->OpenReportFile(path.ToQString()); });
    // Reports open in report frames of the main window; the report selection of any report
    // options is the viewer's dialog over it.
    m_reports->frames = frame;
    // Under the account mode a sample's report says when it is made from changes a window of the
    // program holds unsaved; a sample whose analysis is running (state 2) is left alone.
    m_reports->Reports().madeFromUnsavedData = [frame](const QString& file) {
        if (!::IsOptionKeySet(kOptionAccountMode)) return false;
        const SSubsetFileAttributes attributes(CFileSpec(CStr::FromQString(file)));
        if (attributes.m_group.GetAttribute(kAttrState).ToQString().trimmed().toInt() ==
            kStateRunning)
            return false;
        CContainer* open = frame->FindOpenContainer(CStr::FromQString(file));
        return open != nullptr && open->IsModified();
    };
    CReportOptionsBase::SetSelectionEditor(
        [frame](CReportOptionsBase& options) { return EditReportSelection(options, frame); });
    // The service tests' options reports and their report destination.
    CShellReportServices* reports = m_reports.get();
    SetServiceOptionsReportSender(
        [reports](uint32_t kind, const CFileSpec& file, const CReportDest& dest) {
            reports->SendScriptOptionsReport(kind, file, dest);
        });
    SetServiceReportOpener([reports](const CFileSpec& file, const CReportDest& dest) {
        reports->SendScriptReports(file, dest);
    });
    // The process-control reports go to the main window's report frames, ask their questions
    // over it and keep their answers in the program's settings file; their logo is chosen with
    // the program's file selector.
    SSPCRunHost spcRun;
    m_reportJobs = std::make_unique<CIntrFuncQueue>(kSPCJobQueueId);
    spcRun.addJob = [queue = m_reportJobs.get()](CInteruptFunc* job) {
        queue->Add(job);
        return 1;
    };
    spcRun.frames = frame;
    spcRun.mainWindow = frame;
    spcRun.settingsFile = GetSettings().GetPath();
    spcRun.browseLogo = [frame](CStr& path) {
        // The pictures a report header draws: enhanced metafiles and bitmaps, both at first.
        SFileSelectorSettings settings(1);
        settings.multipleSelection = false;
        settings.mustExist = true;
        CFileFilterList filters(settings);
        filters.Clear();
        filters.AddFileType(29);
        filters.AddFileType(30);
        filters.AddCombinedFilter(UiText(kTxtPictureFiles));
        settings.filters = filters.DialogFilters();
        const QString folder = path.IsEmpty() ? QString() : CFileSpec(path).GetFolder().ToQString();
        const QStringList chosen = frame->RunKindSelector(
            settings, folder.isEmpty() ? QString() : folder + QLatin1Char('/'));
        if (chosen.isEmpty()) return false;
        path = CStr::FromQString(chosen.front());
        return true;
    };
    // The sample list is gathered in the program's file-list selector over the data folder;
    // its check box stands for "every complete sample of the folder at run time".
    spcRun.chooseSamples = [frame](const CStr& title, const CStr& folder,
                                   const std::vector<int32_t>& excludedKinds,
                                   std::vector<CStr>& paths, int16_t& useAll) {
        SFileSelectorSettings settings(11);
        settings.title = title.ToQString();
        settings.buttonText.clear();
        settings.showNameField = false;
        settings.filter = CStr(u"*.SMP");
        QStringList chosen;
        for (const CStr& p : paths) chosen << p.ToQString();
        bool all = useAll != 0;
        CFileListSelector selector(chosen, &all, settings, folder.ToQString(), -1,
                                   frame->GetFamilyStateBits(kSubsetSample));
        for (int32_t kind : excludedKinds) selector.ExcludeFamilyKind(kind);
        selector.Select(frame);
        if (!selector.WasConfirmed()) return false;
        paths.clear();
        for (const QString& p : chosen) paths.push_back(CStr::FromQString(p));
        useAll = all ? 1 : 0;
        return true;
    };
    // Chart axes take the grid lines of the program's defaults.
    spcRun.gridDefaults = [this](bool horizontal, uint8_t& major, uint8_t& minor) {
        if (!Defaults()) return;
        if (horizontal)
            Defaults()->ApplyHorzGrid(0, true, major, minor);
        else
            Defaults()->ApplyVertGrid(0, true, major, minor);
    };
    SetSPCRunHost(spcRun);
    // Every folder field of the program's forms browses with the program's folder selector.
    SetFolderBrowser(&BrowseForFolder);
    SetServiceReportDestEditor([frame](CReportDest& dest) {
        CReportDestDlg dialog(frame, &dest, true, false);
        return dialog.RunModal();
    });
    // A record that asks for its editor (a service-test file chosen from the service menu) opens
    // in a container of the main window, which takes it. Once taken, the record is the
    // container's even when its frame fails (the container then deletes it): the answer is
    // non-null so that the caller does not delete it a second time.
    CCoordSubset::SetEditorOpener([frame](CCoordSubset& record) -> void* {
        if (!record.IsOpen()) return nullptr;
        CContainer* container = frame->OpenDocumentContainer(
            std::make_unique<CRecordDocument>(std::unique_ptr<CCoordSubset>(&record)));
        return container ? static_cast<void*>(container) : static_cast<void*>(frame);
    });
    return true;
}

void C6573App::SetupFrame(CMainFrameBase& frame) {
    // The start-analysis page's port rows choose and open samples in the main window.
    m_portHost = std::make_unique<CFramePortSampleHost>(frame);
    SetAnalysisPortSampleHost(m_portHost.get());
    frame.m_productPage = CStr(u"https://www.quorvane.example/6573");
    SetupModelFamilies(FileSubsystem()->GetFileManager());
    frame.AddExporter(2, 5570);
    frame.SetFamilyStateBits(300, 7);
    frame.proposeNewSampleFile = &ProposeNewSampleFile;
    frame.prepareOpenedSample = &PrepareOpenedSample;
    frame.openReferencedFile = &OpenSampleReferencedFile;
    frame.checkOpenedModel = &CheckOpenedModel;
    FindOpenSamplesIn(&frame);
    // The DFT options form opens its reference sample in a window of the main window.
    SetSampleWindowOpener([&frame](const QString& path) { return frame.OpenFiles({path}); });
    RegisterUnitsCommand(&frame);
    StartBrennixChain(&frame, Defaults()->GetSettingsFilePath(), Defaults()->GetSettingsProfile());
    // The vacuum degas units keep their files in "Halvicon" beside the settings file.
    SHalviconHost halvicons;
    halvicons.menuBar = frame.menuBar();
    halvicons.mainWindow = &frame;
    halvicons.settings = Defaults()->GetSettingsProfile();
    halvicons.programFolder =
        QFileInfo(Defaults()->GetSettingsFilePath().ToQString()).absolutePath().toStdString();
    StartHalviconChain(halvicons);
    if (!CAccountInfo::Instance().HasFullUserRights()) {
        // Never on this system (the account flag stays clear): only the sample.
        frame.RegisterFileType(300, 300, CStr(u"*.SMP"), true, true);
        return;
    }
    RegisterModelFileTypes(frame);
    RegisterScriptFileTypes(frame);
    QStringList types;
    for (const auto& [id, type] : frame.FileTypes()) {
        types << QStringLiteral("%1 %2").arg(id).arg(type.pattern.ToQString());
    }
    Note(QStringLiteral("file types: %1").arg(types.join(QStringLiteral(", "))));
}

void C6573App::StartInstruments() {
    // The analyzers start once the loop runs: the request is a message to the main window.
    C6573InstrumentSystem::SContext context;
    context.hub = &FileSubsystem()->GetFileManager();
    context.serviceMode = []() { return ::IsOptionKeySet(kOptionServiceMode); };
    context.showError = [](const CStr& text) { CLogMessage().ShowWarning(text); };
    context.askYesNo = [](unsigned id) {
        CLogMessage msg;
        msg.AskYesNoId(id);
        return msg.IsYes();
    };
    context.askYesNoText = [](unsigned, const CStr& text) {
        CLogMessage msg;
        msg.AskYesNo(text);
        return msg.IsYes();
    };
    if (m_reports) {
        context.reports = MakeRunReports(*m_reports, *MainFrame());
    }
    // A sample's editor window closes before its analysis starts (it may ask to save first).
    context.closeSampleEditor = [frame = MainFrame()](const CFileSpec& file) {
        CFramePortSampleHost host(*frame);
        return host.CloseEditor(file);
    };
    if (m_options.linkPort > 0 && m_options.linkPort < 65536) {
        CInstInit6573::SetLinkPort(m_options.linkPort);
    }
    const int colon = static_cast<int>(m_options.discovery.lastIndexOf(':'));
    if (colon > 0) {
        const int port = m_options.discovery.mid(colon + 1).toInt();
        if (port > 0 && port < 65536) {
            CCommPhysicalTCP::SDiscoveryTarget target;
            target.localPort = 0;  // any free port
            target.destination = m_options.discovery.left(colon).toStdString();
            target.destinationPort = static_cast<uint16_t>(port);
            CCommPhysicalTCP::SetDiscoveryTarget(target);
        }
    }
    // The link's one-shot timers run from the main window's loop, every 100 ms.
    m_linkTicker = StartLinkTimerTick();
    m_analyzers = std::make_unique<CAnalyzerStartup>(*MainFrame(), GetSettings(),
                                                     ::GetProgramFolder().ToUtf8(), context);
    m_analyzers->note = [this](const QString& line) { Note(line); };
    MainFrame()->canClose = []() {
        bool asked = false;
        return CanCloseInstrumentSystems(0, asked);
    };
    m_analyzers->Post();
}

void C6573App::ShutdownInstruments() {
    if (MainFrame()) {
        MainFrame()->canClose = nullptr;
    }
    // The log windows read the systems' logs: they close first. Then each analyzer's last log
    // entry, the systems, their links and the host go.
    CloseInstrumentLogWindows();
    m_analyzers.reset();
    m_linkTicker.reset();
}

int C6573App::ExitInstance() {
    // The document windows still open go first, while the services their documents use are
    // whole: what they hold unsaved is dropped.
    if (MainFrame()) {
        MainFrame()->DestroyAllContainers();
    }
    // The frame's windows are no longer asked for their samples.
    FindOpenSamplesIn(nullptr);
    RegisterUnitsCommand(nullptr);
    // The batch commands end with the loop; their services go before the file manager.
    SetFileConverter(nullptr);
    if (m_reports) {
        SetBatchReportServices(nullptr);
        m_reports.reset();
    }
    // The process control, the service commands and the port rows use the frame: they go
    // before it.
    SetAnalysisPortSampleHost(nullptr);
    m_portHost.reset();
    // The report hooks name the main window, which goes before the program does.
    SetSPCRunHost(SSPCRunHost());
    m_reportJobs.reset();
    SetServiceReportOpener(nullptr);
    CCoordSubset::SetEditorOpener(nullptr);
    SetSampleWindowOpener(nullptr);
    StopBrennixChain();
    StopHalviconChain();
    StopSPCManager();
    SetServiceFileSelector(nullptr);
    SetFolderBrowser(nullptr);
    SetReportFileOpener(nullptr);
    CReportOptionsBase::SetSelectionEditor(nullptr);
    SetServiceOptionsReportSender(nullptr);
    SetServiceReportDestEditor(nullptr);
    ReleaseScriptFileTypes();
    ReleaseScriptLibraries();
    const int code = CBaseApp::ExitInstance();
    m_serviceMode.reset();
    // After the documents: the mass-spectrum table and the option switches are theirs to use
    // until they close.
    ReleaseModelServices();
    return code;
}
