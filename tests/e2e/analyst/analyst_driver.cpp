/*
 * Runs a simulated analyzer as two child processes and works the desktop program inside this
 * process, through its own menus, dialogs and buttons. The analyzer half builds a temporary root
 * folder, starts the simulator and then the controller on it, and reads their log and screen files
 * to learn how they stand. The analyst half creates the program object, then takes one step after
 * another, and the sample path set while creating the sample is what the analysis, degas, report
 * and log steps work on. Nearly every step waits in WaitUntil(), which keeps the program's events
 * running; handlers for modal dialogs are therefore armed before the command that opens them. A
 * failing step records its reason through Fail() and returns false or an empty result, so a caller
 * can chain the steps and stop at the first failure.
 */
#include "analyst_driver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "desktop/control/analysis_controller.h"
#include "desktop/control/analysis_wizard.h"
#include "desktop/control/frames/analysis_frame.h"
#include "desktop/instrument/dialogs/add_analyzer_dlg.h"
#include "desktop/instrument/dialogs/inst_init_dlg.h"
#include "desktop/instrument/inst_init.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/prep/halvicon/hlv_degas.h"
#include "desktop/prep/halvicon/hlv_instrument.h"
#include "desktop/prep/halvicon/hlv_quickstart_wizard.h"
#include "desktop/prep/halvicon/hlv_unit.h"
#include "desktop/prep/halvicon/hlv_views.h"
#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"
#include "desktop/reportdialogs/report_options_editor.h"
#include "desktop/sample/editors/port_samples_editor.h"
#include "desktop/sample/editors/sample_info_editors.h"
#include "desktop/sample/sample.h"
#include "desktop/sample/sample_log.h"
#include "desktop/shell/analyzer_systems.h"
#include "desktop/shell/base_app.h"
#include "desktop/shell/file_selector.h"
#include "desktop/shell/main_frame.h"
#include "desktop/ui/container.h"
#include "desktop/ui/tab_panel.h"
#include "desktop/viewer/report_frame.h"
#include "desktop/viewer/report_item_win.h"
#include "desktop/viewer/report_type_win.h"
#include "platform/desktop/dialog_template.h"
#include "platform/desktop/wnd.h"

// POSIX leaves this declaration to the program; Spawn() reads it to copy the environment.
extern char** environ;

namespace {

// Asks the kernel for an unused loopback port of the given socket type, and returns 0 when no
// socket, bind or name lookup succeeds. The socket is closed before returning because the
// controller process has to bind the number itself.
int FreePort(int type) {
    const int fd = socket(AF_INET, type, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    // The zeroed sin_port asks for any free port, so getsockname() is needed to learn which one
    // was given; it comes back in network byte order.
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

// Ends a child started by Spawn() and reaps it: SIGTERM first, then SIGKILL after five seconds.
// The caller's pid becomes -1, so a second call does nothing, and neither does a call for a child
// that was not started.
void StopProcess(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    // Zero means the child still runs. Its pid (it has ended and is reaped) and -1 (there is no
    // such child) both leave the loop.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            // The negative number addresses the process group that Spawn() gave the child, so
            // helpers it started go too. The second kill reaches the child itself even if that
            // group does not exist.
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid = -1;
}

// A file that cannot be opened reads as empty text, so callers can poll a file that another
// process has yet to write.
QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The texts a dialog shows (labels and buttons), for a failure report.
QString VisibleTexts(QWidget* w) {
    QStringList texts;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty()) texts << l->text();
    // Button texts go in brackets to tell them from labels, as in "Save changes? [Yes] [No]".
    // Hidden widgets, such as those on a page not shown, are left out.
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->isVisible() && !b->text().isEmpty()) texts << "[" + b->text() + "]";
    return texts.join(' ');
}

// The first shown widget of a class (the program's classes carry no meta-object of their own).
template <typename T>
T* FindWidget() {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* t = dynamic_cast<T*>(w); t && t->isVisible()) return t;
    return nullptr;
}

// How long a dialog may stay open with no step acting on it.
constexpr qint64 kUnansweredMs = 15000;

// How long an added analyzer may take to come up: as long as the program lets one start run
// before it gives the start up, and a little more for the program to say so. On a busy machine a
// start that loses its link handshake waits out the link's time limit once for every loss.
constexpr int kAnalyzerUpMs = static_cast<int>(CInstInit6573::kStartLimitMs) + 20000;
// A start window gone for this long with no analyzer up: the program has given the start up.
constexpr qint64 kStartGoneMs = 2000;

// The step an analyzer's start window shows (the window with the start's status field); empty
// when no start window is shown.
QString StartWindowStatus() {
    // The start window is known by having both the status and the version control, so another
    // window with just one of them is passed over. The text is simplified to one line because it
    // goes into step messages and is compared with the previous one.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        QWidget* status = FindControl(w, static_cast<int>(kCtlInitStatus));
        if (status && FindControl(w, static_cast<int>(kCtlInitAppVersion)))
            return GetWindowText(status).simplified();
    }
    return {};
}

// Menu and button texts mark their access key with '&', so "E&xit" becomes "Exit" and can be
// compared with the text a user sees.
QString Plain(const QString& menuText) {
    return QString(menuText).remove('&');
}

// Clicks the shown button of a dialog that carries this text, as a user would.
bool ClickButtonIn(QWidget* dialog, const QString& text) {
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isEnabled() && Plain(b->text()) == text) {
            // The click may close the dialog and destroy its buttons, so the loop is left at once
            // and the button is not touched again.
            QTest::mouseClick(b, Qt::LeftButton);
            return true;
        }
    return false;
}

}  // namespace

// ----- the analyzer

CSimulatedAnalyzer::CSimulatedAnalyzer(QString binDir, int clockScale)
    : m_bin(std::move(binDir)), m_scale(clockScale) {}

// The processes are stopped first because they still write logs and screens into the root. Keep()
// spares the folder, not the processes. The empty check matters: QDir takes an empty path as the
// current folder, which must not be removed.
CSimulatedAnalyzer::~CSimulatedAnalyzer() {
    Stop();
    if (!m_root.isEmpty() && !m_keep) QDir(m_root).removeRecursively();
}

// Starts argv[0] with its output appended to the log file, and returns its pid, or -1 when the
// fork fails. argv[0] has to be a path, since execve() does not search PATH. Failures in the child
// show only as exit codes: 125 when the parent is already gone, 126 when the input or log cannot
// be opened, 127 when the program cannot be run.
pid_t CSimulatedAnalyzer::Spawn(const QStringList& argv, const QString& log) {
    // The environment as it is, without the board settings of whoever runs this; the clock scale
    // is this run's, and system commands (setting the clock) are only ever recorded.
    std::vector<std::string> env;
    // Dropping the inherited QVX_ names also keeps the ones added below from appearing twice in
    // the child's environment.
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "QVX_", 4) != 0) env.emplace_back(*e);
    env.push_back("QVX_CLOCK_SCALE=" + std::to_string(m_scale));
    env.push_back("QVX_COMMANDS=record");
    // The controller's clock follows the simulator's, so a busy machine cannot time a dose out.
    const qsizetype root = argv.indexOf("--root");
    // Both processes are started with --root, so both get the same file: with root /tmp/r the
    // variable is QVX_CLOCK_LEAD=/tmp/r/clock.lead.
    if (root >= 0 && root + 1 < argv.size())
        env.push_back("QVX_CLOCK_LEAD=" + (argv[root + 1] + "/clock.lead").toStdString());
    std::vector<std::string> args;
    for (const QString& a : argv) args.push_back(a.toStdString());
    // The pointers lead into the strings of args and env, so both lists must be complete before
    // the first pointer is taken: a later push_back could move the strings. All of this is built
    // before the fork, which leaves the child no memory to allocate.
    std::vector<char*> argp, envp;
    for (auto& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string logFile = log.toStdString();
    // Taken before the fork, so the child can tell whether its parent is still the process that
    // started it.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // The child leads a group of its own, which lets StopProcess() and KillController() reach
        // everything it starts. The parent makes the same call below, so the group exists
        // whichever of the two runs first.
        setpgid(0, 0);
        // The analyzer ends with whoever started it, also when that one is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The death signal covers a parent that dies after the prctl() call. One that died before
        // it would go unnoticed, but the child then has another parent and ends here.
        if (getppid() != parent) _exit(125);
        const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        // Appending keeps the output of an earlier controller when a new one is started on the
        // same root. The dup2() copies do not inherit the close-on-exec flag, so the started
        // program has them as its standard streams while the original descriptors close.
        const int out = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (in < 0 || out < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    if (pid > 0) setpgid(pid, pid);
    return pid;
}

// Builds the root folder, starts the simulator, picks the ports and starts the controller, in that
// order. On false, Failure() holds the reason; whatever was already started or written stays until
// Stop() or the destructor.
bool CSimulatedAnalyzer::Start(const QString& scenario) {
    QByteArray dir = (QDir::tempPath() + QStringLiteral("/qvx_analyst_XXXXXX")).toLocal8Bit();
    // mkdtemp() writes the chosen name over the X characters in this buffer, which is why the path
    // is read back from it afterwards.
    if (!mkdtemp(dir.data())) {
        m_failure = QStringLiteral("no temporary root");
        return false;
    }
    m_root = QString::fromLocal8Bit(dir);
    // The board as flashed: its boot block and the image the desktop program carries.
    QDir().mkpath(m_root + "/var/opt/lib");
    QDir().mkpath(m_root + "/opt/bin");
    QFile boot(m_root + "/var/opt/lib/qvx_bootversion");
    if (boot.open(QIODevice::WriteOnly)) boot.write("BootBlock 3.10\n");
    boot.close();
    // QFile::copy() neither creates folders nor replaces a file: opt/bin has to be made
    // beforehand, and the fresh root guarantees that the target is not there yet.
    if (!QFile::copy(m_bin + "/Hardware/6573.BIN", m_root + "/opt/bin/qvx_app.bin")) {
        m_failure = QStringLiteral("the build wrote no %1/Hardware/6573.BIN").arg(m_bin);
        return false;
    }
    QFile file(m_root + "/scenario.txt");
    if (file.open(QIODevice::WriteOnly)) file.write(scenario.toUtf8());
    file.close();
    m_sim =
        Spawn({m_bin + "/sim_analyzer", "--root", m_root, "--scenario", m_root + "/scenario.txt",
               "--clock-scale", QString::number(m_scale), "--panel", m_root + "/screen.txt"},
              m_root + "/sim.log");
    // The control file is taken as the sign that the simulator is ready; the controller is started
    // after it has appeared, and later the retry key is written to it.
    if (!CAnalystDriver::WaitUntil([&] { return QFile::exists(m_root + "/var/sim/control"); },
                                   10000)) {
        m_failure = QStringLiteral("the simulator did not start: ") + ReadText(m_root + "/sim.log");
        return false;
    }
    // The ports are chosen once and kept, so a controller started again after KillController()
    // listens where the desktop program already looks for it.
    m_tcp = FreePort(SOCK_STREAM);
    m_udp = FreePort(SOCK_DGRAM);
    return StartController();
}

// Starts the controller on the existing root and ports and waits up to a minute for its idle
// screen. It can be called again after KillController(), which resets the pid; while a controller
// is held as running it refuses, so that process is not lost track of.
bool CSimulatedAnalyzer::StartController() {
    if (m_app > 0) {
        m_failure = QStringLiteral("the controller runs already");
        return false;
    }
    m_app = Spawn({m_bin + "/qvx_app", "--root", m_root, "--tcp-port", QString::number(m_tcp),
                   "--udp-port", QString::number(m_udp)},
                  m_root + "/app.log");
    // The operator's idle screen, or the one it shows while a desktop program is linked (a
    // program that was linked to a controller killed before links again as soon as it can); a
    // valve check that the sped-up chain could not answer in time is retried with [ENTER], as
    // the operator would. A screen left by a controller that was killed does not count: the new
    // one draws its own first.
    QFile::remove(m_root + "/screen.txt");
    // Counts from the controller's start or the last retry, so the key goes out at most once in
    // two seconds and a screen that is slow to change is not answered repeatedly.
    QElapsedTimer sinceRetry;
    sinceRetry.start();
    const bool idle = CAnalystDriver::WaitUntil(
        [&] {
            // A missing or empty file splits into one empty row, so the size checks make it count
            // as not ready instead of reading past the list. The status is looked for in the
            // second row, the valve message in the third.
            const QStringList rows = ReadText(m_root + "/screen.txt").split('\n');
            if (rows.size() > 2 && rows[2].startsWith(QLatin1String("Valve failure")) &&
                sinceRetry.elapsed() > 2000) {
                sinceRetry.restart();
                QFile control(m_root + "/var/sim/control");
                if (control.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                    control.write("key E\n");
            }
            return rows.size() > 1 && (rows[1].startsWith(QLatin1String("Ready")) ||
                                       rows[1].contains(QLatin1String("Remote Operation")));
        },
        60000);
    if (!idle) {
        m_failure = QStringLiteral("the controller did not reach its idle screen: ") + Logs();
        return false;
    }
    return true;
}

// Kills the controller process alone and then watches whether the rest of its group ends by
// itself. False means that no controller ran or that leftovers had to be killed.
bool CSimulatedAnalyzer::KillController() {
    if (m_app <= 0) {
        m_failure = QStringLiteral("no controller runs");
        return false;
    }
    // Kept aside because m_app is cleared before the group is looked at.
    const pid_t group = m_app;
    kill(m_app, SIGKILL);
    int status = 0;
    // The killed process has to be reaped first: as a zombie it would still count as a member, and
    // the group would seem to live on until the time limit.
    waitpid(m_app, &status, 0);
    m_app = -1;
    // Its processes see their parent gone and end; whatever of the group is left after the bound
    // is named and killed with it, as a loss of power would.
    const bool ended = CAnalystDriver::WaitUntil(
        [group] { return kill(-group, 0) != 0 && errno == ESRCH; }, 15000);
    // Signal 0 tests for existence without sending anything, and ESRCH says that no process of the
    // group is left. Reaching this branch therefore means that something outlived the 15 seconds.
    if (!ended) {
        kill(-group, SIGKILL);
        m_failure = QStringLiteral("the killed controller's processes did not end by themselves");
        return false;
    }
    return true;
}

// The controller is ended before the simulator it works with. A pid already reset to -1 is
// skipped, so the destructor may call this again after an explicit stop.
void CSimulatedAnalyzer::Stop() {
    StopProcess(m_app);
    StopProcess(m_sim);
}

// Gathers both logs and the last front panel screen for a failure message. A file not yet written
// leaves its section empty.
QString CSimulatedAnalyzer::Logs() const {
    return QStringLiteral("--- qvx_app\n") + ReadText(m_root + "/app.log") +
           QStringLiteral("\n--- sim_analyzer\n") + ReadText(m_root + "/sim.log") +
           QStringLiteral("\n--- front panel\n") + ReadText(m_root + "/screen.txt");
}

// ----- the analyst

CAnalystDriver::CAnalystDriver(SAnalystOptions options) : m_options(std::move(options)) {}

// Covers a run that broke off between start and exit. StartProgram() on failure and Quit() set
// m_exited, so ExitInstance() is not called from here after them.
CAnalystDriver::~CAnalystDriver() {
    if (m_app && !m_exited) m_app->ExitInstance();
}

// Records and reports why a step failed, and returns false so that a step can end with "return
// Fail(...)". Dialogs the watch timer had to close are added, since they are often what the step
// was held up by; that list is kept for the whole run.
bool CAnalystDriver::Fail(const QString& why) {
    m_failure = why;
    if (CBaseApp::EndRequested()) m_failure += QStringLiteral(" (the program was asked to end)");
    if (!m_unanswered.isEmpty())
        m_failure += QStringLiteral("; dialogs no step answered: ") +
                     m_unanswered.join(QStringLiteral("; "));
    if (m_options.say) m_options.say(QStringLiteral("FAILED: ") + m_failure);
    return false;
}

void CAnalystDriver::Step(const QString& what) {
    // The callback is optional, and calling an empty std::function would throw.
    if (m_options.say) m_options.say(what);
}

void CAnalystDriver::Pause() const {
    // Waits on a condition that stays false, so the pause lasts its full time while windows go on
    // painting and timers run. A request to end the program cuts it short.
    if (m_options.pauseMs > 0) WaitUntil([] { return false; }, m_options.pauseMs);
}

// Polls the condition on the calling thread, so it may touch widgets, and runs the program's
// events between looks. It returns true as soon as the condition holds, and false when the time is
// up or the program is asked to end. Events run here can open and close windows, so a widget
// pointer held across a wait may be stale.
bool CAnalystDriver::WaitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (done()) return true;
        // Asked to end: the program is closing its windows; nothing waited for will come.
        if (CBaseApp::EndRequested()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() does not by itself carry out deferred deletes posted at this loop level.
        // Without this line, windows that were closed and marked for deletion would stay among the
        // widgets being searched.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Gives the processor to the analyzer's processes, which this loop is usually waiting for.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A last look after the time limit, so a condition met during the final round still counts.
    // With a limit of 0 this is the one look taken.
    return done();
}

// Arms a timer that hands the next modal dialog to act, once. It has to be called before the
// command that opens the dialog, because exec() blocks that command and the timer then fires
// inside the dialog's own loop. Whatever act holds by reference must outlive the timer. The caller
// may delete the returned timer to disarm it, but it deletes itself after firing, so a kept
// pointer should be a QPointer.
QTimer* CAnalystDriver::OnNextModal(std::function<void(QWidget*)> act, int ms) {
    auto* timer = new QTimer(qApp);
    // Shared with the callback, which goes on running after this function has returned.
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act), waited, ms]() {
        QWidget* modal = QApplication::activeModalWidget();
        // Keeps looking until a dialog appears or the time is up. After the limit the timer is
        // removed without act having run, so callers check a flag that act sets.
        if (!modal && waited->elapsed() < ms) return;
        // Stopped before act runs: act may process events itself, as ChooseFileIn() does in its
        // waits, and a timer still active would call it again on the same dialog.
        timer->stop();
        timer->deleteLater();
        if (modal) act(modal);
    });
    timer->start();
    return timer;
}

// Types the path into the program's own file selector and presses its action button. True means
// that the form closed; a form still open has not accepted the path. Any other kind of dialog
// gives false.
bool CAnalystDriver::ChooseInSelector(QWidget* dialog, const QString& path) {
    auto* form = dynamic_cast<CFileSelectorForm*>(dialog);
    if (!form) return false;
    form->FileNameField()->selectAll();
    QTest::keyClicks(form->FileNameField(), path);
    QTest::mouseClick(form->ActionButton(), Qt::LeftButton);
    return !form->isVisible();
}

// Chooses a file in whichever selector is shown, Qt's file dialog or the program's own form. The
// result is true when the dialog has closed after the press, so a refused name or a follow-up
// question shows as false.
bool CAnalystDriver::ChooseFileIn(QWidget* dialog, const QString& path) {
    if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
        const QString suffix = QFileInfo(path).suffix();
        // The first filter naming the path's extension is chosen: for report.txt that is the first
        // one containing "*.txt", with upper and lower case treated alike. With no match the
        // dialog keeps its current filter.
        for (const QString& filter : files->nameFilters())
            if (filter.contains(QStringLiteral("*.") + suffix, Qt::CaseInsensitive)) {
                files->selectNameFilter(filter);
                break;
            }
        // The name is typed into the dialog's name field, over what it proposes, and the dialog's
        // own button pressed. (selectFile() is no stand-in: the dialog leaves its name field
        // alone while that field has the focus, which it gains when the window is activated, so
        // on a busy machine the proposed name stayed and was taken.)
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // These are object names inside Qt's own file dialog. If either the name field or an
        // accepting button cannot be found, the choice is given up below.
        auto* buttons = files->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QPushButton* accept = nullptr;
        // An opening dialog has an Open button and a saving one a Save button; button() returns
        // null for the one that is absent.
        if (buttons)
            for (QDialogButtonBox::StandardButton b :
                 {QDialogButtonBox::Open, QDialogButtonBox::Save})
                if (!accept) accept = buttons->button(b);
        if (!name || !accept) return false;
        files->activateWindow();
        name->setFocus();
        // The result is not checked: the text is inserted directly and does not depend on focus.
        // The wait lets the activation finish before the field is changed.
        WaitUntil([name] { return name->hasFocus(); }, 2000);
        // A file the dialog proposed and selected in its list would win over the typed name.
        for (QAbstractItemView* view : files->findChildren<QAbstractItemView*>())
            if (view->selectionModel()) view->selectionModel()->clearSelection();
        name->selectAll();
        // Replaces the selected text in a single edit. The comparison after it makes sure that the
        // field holds the full path before the button is pressed.
        name->insert(path);
        if (name->text() != path) return false;
        if (!accept->isEnabled()) return false;
        QTest::mouseClick(accept, Qt::LeftButton);
        return !files->isVisible();
    }
    return ChooseInSelector(dialog, path);
}

// Finds an open child window by the beginning of its title, so text added after the file name does
// not matter. With several matches the first in the MDI area's list is returned, and null when
// none is open.
QWidget* CAnalystDriver::Window(const QString& title) const {
    CMainFrameBase* frame = Frame();
    if (!frame || !frame->Client()) return nullptr;
    for (QMdiSubWindow* w : frame->Client()->subWindowList())
        if (!w->isHidden() && w->windowTitle().startsWith(title)) return w;
    return nullptr;
}

QStringList CAnalystDriver::WindowTitles() const {
    QStringList titles;
    CMainFrameBase* frame = Frame();
    if (!frame || !frame->Client()) return titles;
    for (QMdiSubWindow* w : frame->Client()->subWindowList())
        if (!w->isHidden()) titles << w->windowTitle();
    return titles;
}

// Null until StartProgram() has created the program object, which the lookups built on it have to
// allow for.
CMainFrameBase* CAnalystDriver::Frame() const {
    return m_app ? m_app->MainFrame() : nullptr;
}

QStringList CAnalystDriver::Trace() const {
    return m_app ? m_app->Trace() : QStringList();
}

// Walks the menus from the menu bar down, matching each text without its access key mark. For
// Options, Add Analyzer... it finds Options on the bar, refreshes its popup and looks there for
// the second text. Null means that some level is missing; a greyed command is still returned, so
// callers test isEnabled().
QAction* CAnalystDriver::FindAction(const QStringList& path) const {
    CMainFrameBase* frame = Frame();
    if (!frame || path.isEmpty()) return nullptr;
    QList<QAction*> actions = frame->menuBar()->actions();
    for (int i = 0; i < path.size(); ++i) {
        QAction* found = nullptr;
        for (QAction* a : actions) {
            if (Plain(a->text()) == path[i]) {
                found = a;
                break;
            }
        }
        if (!found) return nullptr;
        if (i + 1 == path.size()) return found;
        // An entry without a popup cannot lead to the rest of the path.
        if (!found->menu()) return nullptr;
        // The popup's update handlers run as it is about to show, as for a click.
        emit found->menu()->aboutToShow();
        actions = found->menu()->actions();
    }
    return nullptr;
}

// Runs a menu command after checking that it exists and is enabled. trigger() on a disabled action
// does nothing, so without the check the failure would surface later as an unexplained timeout. A
// command that opens a dialog with exec() does not return until that dialog closes.
bool CAnalystDriver::Trigger(const QStringList& path) {
    QAction* a = FindAction(path);
    if (!a) return Fail(QStringLiteral("no menu command %1").arg(path.join(QStringLiteral(" > "))));
    if (!a->isEnabled())
        return Fail(QStringLiteral("menu command %1 is greyed").arg(path.join(" > ")));
    a->trigger();
    return true;
}

// grab() renders the window itself, so this also works when it is not on a display. The result is
// just a bool and is not recorded as a failed step.
bool CAnalystDriver::Screenshot(const QString& png) const {
    CMainFrameBase* frame = Frame();
    return frame && frame->grab().save(png);
}

// Builds the program from a command line, initializes it and installs the dialog watch that serves
// the rest of the run. It has to come first, since the other steps need the main window.
bool CAnalystDriver::StartProgram() {
    Step(QStringLiteral("starting 6573 with a fresh home %1").arg(m_options.home));
    // The command line main() would get.
    QStringList args = {QCoreApplication::applicationFilePath(), QStringLiteral("--home"),
                        m_options.home};
    // A port of 0 or an empty discovery address leaves its option out, and the program then uses
    // its own setting.
    if (m_options.linkPort > 0)
        args << QStringLiteral("--link-port") << QString::number(m_options.linkPort);
    if (!m_options.discovery.isEmpty())
        args << QStringLiteral("--discovery") << m_options.discovery;
    m_app = std::make_unique<C6573App>(ParseAppOptions(args));
    if (!m_app->InitInstance()) {
        // The failed start is cleaned up here and marked as exited, so the destructor does not do
        // it a second time.
        m_app->ExitInstance();
        m_exited = true;
        return Fail(QStringLiteral("the program did not start: ") + m_app->Trace().join('\n'));
    }
    CMainFrameBase* frame = Frame();
    if (!frame) return Fail(QStringLiteral("no main window"));
    // Any dialog that stays open for a while is named, so a step that waits on it says why; one
    // that no step answers (a question the run did not expect) is closed as Cancel would close
    // it, and the step that is waiting fails naming it, instead of the run waiting for ever.
    auto* watch = new QTimer(frame);
    watch->setInterval(1000);
    // A guarded pointer turns null when its dialog is destroyed, so a later dialog at the same
    // address is not mistaken for the old one. Both values are shared because the callback
    // outlives this function.
    auto seen = std::make_shared<QPointer<QWidget>>();
    auto since = std::make_shared<QElapsedTimer>();
    QObject::connect(watch, &QTimer::timeout, frame, [this, seen, since]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (modal != seen->data()) {
            *seen = modal;
            // A newly seen dialog starts its own count. With one look per second, a dialog first
            // seen at second 3 is closed by the look at about second 18.
            since->start();
            return;
        }
        if (since->elapsed() < kUnansweredMs) return;
        const QString what = modal->windowTitle() + QStringLiteral(": ") + VisibleTexts(modal);
        Step(QStringLiteral("a dialog no step answered, closed: %1").arg(what));
        m_unanswered << what;
        *seen = nullptr;
        // reject() makes a dialog's exec() return as cancelled, which frees the step blocked in
        // it. A modal window that is no QDialog can just be closed.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    watch->start();
    // Without a pause the main window is not shown by this step, which is why later steps look for
    // its controls with isVisibleTo() or by id.
    if (m_options.pauseMs > 0) {
        frame->resize(1400, 900);
        frame->show();
    }
    // Lets work that was posted during initialization run before the first command.
    WaitUntil([] { return false; }, 200);
    Pause();
    return true;
}

// Enters serial and address in the Add Analyzer dialog, then follows the start window until the
// analyzer is registered or the start is given up.
bool CAnalystDriver::AddAnalyzer() {
    Step(QStringLiteral("Options > Add Analyzer...: serial %1 at %2")
             .arg(m_options.serial, m_options.address));
    if (!Trigger({QStringLiteral("Options"), QStringLiteral("Add Analyzer...")})) return false;
    CAddAnalyzerDialog* dialog = nullptr;
    WaitUntil(
        [&] {
            // FindWidget() returns shown widgets, so the pointer stays null until the dialog is
            // really open.
            dialog = FindWidget<CAddAnalyzerDialog>();
            return dialog && dialog->isVisible();
        },
        5000);
    if (!dialog) return Fail(QStringLiteral("the Add Analyzer dialog did not open"));
    dialog->SerialField()->clear();
    QTest::keyClicks(dialog->SerialField(), m_options.serial);
    dialog->AddressField()->selectAll();
    QTest::keyClicks(dialog->AddressField(), m_options.address);
    Pause();
    QTest::keyClick(dialog, Qt::Key_Return);
    // Success needs both a closed dialog and a unit number other than 0. The dialog is read right
    // after the key, before a further wait could carry out its deletion.
    if (dialog->isVisible() || dialog->AddedUnit() == 0)
        return Fail(QStringLiteral("the Add Analyzer dialog refused: ") +
                    dialog->ErrorLabel()->text());
    // The analyzer is up when its popup joins the menu bar. Each step its start window shows is
    // told as it comes, with the time since the dialog was accepted, so that a start that never
    // ends says where it stood; a start the program gave up ends the wait at once.
    QElapsedTimer since;
    since.start();
    QStringList steps;
    QString last;
    bool windowSeen = false;
    QElapsedTimer gone;
    WaitUntil(
        [&] {
            // A registered system is the one sign of success, looked at before the window's text,
            // so a start that finishes without a window is accepted too.
            if (CAnalyzerStartup::System(0) != nullptr) return true;
            const QString now = StartWindowStatus();
            // A status is recorded when it changes, with the seconds since the dialog: 12437 ms
            // gives "12.4 s". Nothing is told before the window first appears, because last also
            // starts empty.
            if (now != last) {
                last = now;
                const QString step =
                    QStringLiteral("%1 s %2")
                        .arg(since.elapsed() / 1000.0, 0, 'f', 1)
                        .arg(now.isEmpty() ? QStringLiteral("(its window closed)") : now);
                steps << step;
                Step(QStringLiteral("analyzer start: ") + step);
            }
            if (!now.isEmpty()) {
                windowSeen = true;
                // A start window that comes back cancels the count, so a short gap between two
                // windows is not taken for a start given up.
                gone.invalidate();
            } else if (windowSeen && !gone.isValid()) {
                gone.start();
            }
            // Ends the wait early once the window has been gone for more than two seconds.
            // WaitUntil() then returns true although no analyzer is up, so the system itself is
            // checked again below.
            return windowSeen && gone.isValid() && gone.elapsed() > kStartGoneMs;
        },
        kAnalyzerUpMs);
    if (CAnalyzerStartup::System(0) == nullptr)
        return Fail(QStringLiteral("the analyzer did not come up (%1 s): ")
                        .arg(since.elapsed() / 1000.0, 0, 'f', 1) +
                    steps.join(QStringLiteral(", ")) + '\n' + Trace().join('\n'));
    Step(QStringLiteral("analyzer up: menu %1, %2 s after the dialog")
             .arg(Plain(FindAction({QStringLiteral("Unit 1")}) ? "Unit 1" : "?"))
             .arg(since.elapsed() / 1000.0, 0, 'f', 1));
    Pause();
    return true;
}

namespace {
// The analysis controller of the first analyzer's normal analysis window.
CAnalysisControllerBase* NormalController() {
    // Null until an analyzer is up, so callers check the result.
    C6573InstrumentSystem* system = CAnalyzerStartup::System(0);
    return system ? system->Controller(kModeNormal) : nullptr;
}

// Uses isVisibleTo(), which holds for a button that would show together with root, so it also
// works while the main window is not shown. A disabled button is returned as well; whoever needs
// to press it checks that first.
QPushButton* ButtonTexted(QWidget* root, const QString& text) {
    if (!root) return nullptr;
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->isVisibleTo(root) && Plain(b->text()) == text) return b;
    return nullptr;
}

// For /home/data/demo.SMP this gives demo.SMP, which Window() compares with the beginning of a
// window's title.
QString FileTitle(const QString& path) {
    return QFileInfo(path).fileName();
}
}  // namespace

// Creates a sample, sets its mass and reports, saves it and closes its window. It sets m_sample,
// the path that the later steps open, so it has to come before them.
bool CAnalystDriver::CreateSample(const QString& name, double massGrams) {
    m_sample = m_options.home + QStringLiteral("/data/") + name + QStringLiteral(".SMP");
    Step(QStringLiteral("File > New...: a new sample"));
    // A choice of the new file's kind, when the program asks, takes its first entry.
    QPointer<QTimer> askKind =
        OnNextModal([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Return); }, 3000);
    // The new window is recognised as the title that was not there before the command, since its
    // name is not known in advance.
    const QStringList before = WindowTitles();
    if (!Trigger({QStringLiteral("File"), QStringLiteral("New...")})) return false;
    QString created;
    WaitUntil(
        [&] {
            for (const QString& t : WindowTitles())
                if (!before.contains(t)) created = t;
            return !created.isEmpty();
        },
        10000);
    if (created.isEmpty())
        return Fail(QStringLiteral("File > New opened no window (windows: %1; log: %2)")
                        .arg(WindowTitles().join(", "), Trace().join('\n')));
    Step(QStringLiteral("window %1 opened").arg(created));
    // The program did not ask for a kind: the watch must not answer the Save As selector.
    delete askKind.data();
    QWidget* window = Window(created);
    if (!window) return Fail(QStringLiteral("the window %1 went away").arg(created));
    Pause();
    // The sample's mass, typed over the one the form shows.
    auto* mass = qobject_cast<QLineEdit*>(FindControl(window, kCtlSampleMass));
    if (!mass || !mass->isVisible())
        return Fail(
            QStringLiteral("the sample window shows no mass field: %1").arg(VisibleTexts(window)));
    Step(QStringLiteral("sample mass %1 g").arg(massGrams));
    mass->setFocus();
    mass->selectAll();
    // Typed with four decimals, so 1.0 becomes 1.0000. The Tab after it leaves the field, so an
    // editor that takes its value on leaving has it before the file is saved.
    QTest::keyClicks(mass, QString::number(massGrams, 'f', 4));
    QTest::keyClick(mass, Qt::Key_Tab);
    if (!SelectReports(window, m_options.reports)) return false;
    Pause();
    Step(QStringLiteral("File > Save As... %1").arg(m_sample));
    bool chosen = false;
    // Armed before the command, because the selector runs inside Trigger(). Both chosen and this
    // are still alive then.
    OnNextModal([&chosen, this](QWidget* dialog) { chosen = ChooseFileIn(dialog, m_sample); });
    if (!Trigger({QStringLiteral("File"), QStringLiteral("Save As...")})) return false;
    // The file on disk is the proof of the save; chosen just makes the failure message more exact.
    WaitUntil([&] { return QFile::exists(m_sample); }, 10000);
    if (!QFile::exists(m_sample))
        return Fail(QStringLiteral("Save As wrote no %1 (file selector %2)")
                        .arg(m_sample, chosen ? "confirmed" : "not confirmed"));
    Pause();
    // The analysis takes the sample from its file: the editor window closes.
    Step(QStringLiteral("File > Close"));
    if (!Trigger({QStringLiteral("File"), QStringLiteral("Close")})) return false;
    WaitUntil([&] { return !Window(FileTitle(m_sample)); }, 5000);
    return true;
}

// Ticks the named reports in the sample's editor, switching to the Advanced form and its report
// page if the list is not already shown. An empty list changes nothing, and reports that are not
// named keep the state they have.
bool CAnalystDriver::SelectReports(QWidget* window, const QStringList& reports) {
    if (reports.isEmpty()) return true;
    // The report types are ticked on the report options page of the Advanced form.
    const auto reportList = [window] {
        // Looked up afresh at each use, since switching the form or the page can create the list
        // or replace it.
        return qobject_cast<QListWidget*>(FindControl(window, kCtlReportList));
    };
    if (!reportList() || !reportList()->isVisible()) {
        auto* form = qobject_cast<QComboBox*>(FindControl(window, kFormSelectorId));
        if (!form) return Fail(QStringLiteral("the sample window has no Basic/Advanced list"));
        const int advanced = form->findText(QStringLiteral("Advanced"));
        if (advanced < 0) return Fail(QStringLiteral("the form list offers no Advanced form"));
        Step(QStringLiteral("the Advanced form"));
        form->setFocus();
        // Arrow keys move the closed list's choice as a user's would.
        while (form->currentIndex() != advanced) {
            // Each key press should move the choice by one entry, Down when Advanced lies below
            // the current one and Up when above. If a press changes nothing the loop ends, instead
            // of pressing for ever.
            const int was = form->currentIndex();
            QTest::keyClick(form, was < advanced ? Qt::Key_Down : Qt::Key_Up);
            if (form->currentIndex() == was) break;
        }
        if (!WaitUntil([&] { return FindWidget<CTabPanel>() != nullptr; }, 5000))
            return Fail(QStringLiteral("the Advanced form shows no pages"));
    }
    if (!reportList() || !reportList()->isVisible()) {
        CTabPanel* tabs = nullptr;
        // The search stays within this sample's window, whereas the wait above accepts a tab panel
        // in any window.
        for (QWidget* w : window->findChildren<QWidget*>())
            if (auto* t = dynamic_cast<CTabPanel*>(w); t && t->isVisible()) tabs = t;
        if (!tabs) return Fail(QStringLiteral("the Advanced form shows no pages"));
        QStringList captions;
        // More than one page may have "Report" in its caption, so each is clicked in turn until
        // the list shows. The captions passed on the way go into the failure message.
        for (int i = 0; i < tabs->count(); ++i) {
            captions << tabs->tabText(i).simplified();
            if (!tabs->tabText(i).contains(QStringLiteral("Report"), Qt::CaseInsensitive)) continue;
            Step(QStringLiteral("page %1").arg(tabs->tabText(i).simplified()));
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
            if (WaitUntil([&] { return reportList() && reportList()->isVisible(); }, 3000)) break;
        }
        if (!reportList() || !reportList()->isVisible())
            return Fail(QStringLiteral("no page shows the report types (pages: %1)")
                            .arg(captions.join(QStringLiteral(", "))));
    }
    QListWidget* list = reportList();
    for (const QString& report : reports) {
        QListWidgetItem* item = nullptr;
        for (int i = 0; i < list->count() && !item; ++i)
            if (list->item(i)->text() == report) item = list->item(i);
        if (!item) return Fail(QStringLiteral("the report types list no %1").arg(report));
        Step(QStringLiteral("report %1 ticked").arg(report));
        list->setFocus();
        list->setCurrentItem(item);
        // Space toggles the tick, so pressing it on a report already ticked would clear it. The
        // state is read again afterwards because the key may have had no effect.
        if (item->checkState() != Qt::Checked) QTest::keyClick(list->viewport(), Qt::Key_Space);
        if (item->checkState() != Qt::Checked)
            return Fail(QStringLiteral("the report %1 did not take its tick").arg(report));
    }
    return true;
}

// Opens the analysis window, gives the port the sample file and presses Start. It needs an
// analyzer added before and a sample that has been saved.
bool CAnalystDriver::StartAnalysis() {
    Step(QStringLiteral("Unit 1 > Start Analysis..."));
    // The window asks for the port's sample file as it opens.
    bool chosen = false;
    OnNextModal([&chosen, this](QWidget* dialog) { chosen = ChooseFileIn(dialog, m_sample); },
                10000);
    if (!Trigger({QStringLiteral("Unit 1"), QStringLiteral("Start Analysis...")})) return false;
    CSelectSamplesPage* page = nullptr;
    WaitUntil(
        [&] {
            page = FindWidget<CSelectSamplesPage>();
            return page != nullptr;
        },
        10000);
    if (!page) return Fail(QStringLiteral("the analysis window did not open on its sample page"));
    QWidget* window = page->window();
    if (!chosen) {
        // Otherwise the port's Browse button takes it.
        auto* browse = qobject_cast<QPushButton*>(FindControl(page, kCtlPortBrowse));
        if (!browse) return Fail(QStringLiteral("the sample page has no Browse button"));
        OnNextModal([&chosen, this](QWidget* dialog) { chosen = ChooseFileIn(dialog, m_sample); });
        // The check of chosen right after this counts on the selector running its own loop within
        // the click.
        QTest::mouseClick(browse, Qt::LeftButton);
    }
    if (!chosen) return Fail(QStringLiteral("the file selector did not take %1").arg(m_sample));
    Pause();
    QPushButton* start = nullptr;
    WaitUntil(
        [&] {
            // Searched again in each round, because the button may be replaced or still greyed
            // while the sample is being loaded.
            start = ButtonTexted(window, QStringLiteral("Start"));
            return start && start->isEnabled();
        },
        5000);
    if (!start || !start->isEnabled())
        return Fail(QStringLiteral("the Start button is not usable after choosing the sample"));
    Step(QStringLiteral("Start"));
    QTest::mouseClick(start, Qt::LeftButton);
    CAnalysisControllerBase* c = NormalController();
    // The driver takes wizard state 2 as running; WaitForAnalysis() waits for state 3. A missing
    // controller lets the wait run out and is reported as a start that failed.
    const bool running =
        WaitUntil([&] { return c && c->Wizard() && c->Wizard()->GetStateId() == 2; }, 10000);
    if (!running) return Fail(QStringLiteral("the analysis did not start"));
    return true;
}

// Adds a degas unit through the Halvicon menu. The popup and its command are found by object name
// and not by their text, so Trigger() is not used here; the popup's aboutToShow is emitted by hand
// to bring the command's enabled state up to date.
bool CAnalystDriver::AddDemoDegasUnit(const QString& serial) {
    Step(QStringLiteral("Halvicon > Add...: serial %1").arg(serial));
    CMainFrameBase* frame = Frame();
    auto* popup =
        frame ? frame->menuBar()->findChild<QMenu*>(QStringLiteral("HalviconPopup")) : nullptr;
    if (!popup) return Fail(QStringLiteral("the menu bar has no Halvicon menu"));
    emit popup->aboutToShow();
    QAction* add = popup->findChild<QAction*>(QStringLiteral("HalviconAdd"));
    if (!add || !add->isEnabled()) return Fail(QStringLiteral("Halvicon > Add... is not usable"));
    add->trigger();
    CHLVAddDialog* dialog = nullptr;
    WaitUntil(
        [&] {
            dialog = FindWidget<CHLVAddDialog>();
            return dialog && dialog->isVisible();
        },
        5000);
    if (!dialog) return Fail(QStringLiteral("the Halvicon Add dialog did not open"));
    QTest::keyClicks(dialog->SerialEdit(), serial);
    Pause();
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    if (!buttons || !buttons->button(QDialogButtonBox::Ok))
        return Fail(QStringLiteral("the Halvicon Add dialog has no OK"));
    buttons->button(QDialogButtonBox::Ok)->click();
    // The wait is satisfied by any unit at index 0, so it tells something about this serial when
    // no degas unit was there before.
    if (!WaitUntil([] { return FindHalviconSystem(0) != nullptr; }, 20000))
        return Fail(QStringLiteral("the degas unit %1 did not come up").arg(serial));
    Pause();
    return true;
}

// Degasses the current sample on port 1 of the first degas unit and waits up to ms milliseconds
// for it to finish. The sample file must exist, and the unit must have been added.
bool CAnalystDriver::DegasSample(int ms) {
    CInstrumentSystem941* unit = FindHalviconSystem(0);
    if (!unit) return Fail(QStringLiteral("no degas unit to degas on"));
    Step(QStringLiteral("the degas unit's Degas..."));
    emit unit->Menu()->aboutToShow();
    QAction* command = unit->Menu()->findChild<QAction*>(QStringLiteral("HalviconDegas"));
    if (!command || !command->isEnabled()) return Fail(QStringLiteral("Degas... is not usable"));
    command->trigger();
    CWizTypeSelect::CView* page = nullptr;
    CDegasWizardFrame* window = nullptr;
    WaitUntil(
        [&] {
            // The wizard, its frame and the page inside come into being one after another, so the
            // whole chain is followed again in each round with a null check at every link.
            CWizConfMon* degas = unit->DegasWizard();
            window = degas ? dynamic_cast<CDegasWizardFrame*>(degas->GetFrame()) : nullptr;
            page = window && window->View()
                       ? dynamic_cast<CWizTypeSelect::CView*>(window->View()->Content())
                       : nullptr;
            return page != nullptr;
        },
        5000);
    if (!page) return Fail(QStringLiteral("the Degas window did not open on its ports"));
    bool chosen = false;
    OnNextModal([&chosen, this](QWidget* dialog) { chosen = ChooseFileIn(dialog, m_sample); });
    QTest::mouseClick(page->Button(1), Qt::LeftButton);
    if (!chosen)
        return Fail(QStringLiteral("the port's file selector did not take %1").arg(m_sample));
    Pause();
    QPushButton* start = window->Bar()->Button(0);
    if (!start || !start->isEnabled())
        return Fail(QStringLiteral("Start of the Degas window is not usable"));
    Step(QStringLiteral("Start the degas"));
    QTest::mouseClick(start, Qt::LeftButton);
    const auto state = [this] {
        // Reads the state attribute from the sample's file each time it is called, so it follows
        // what the degas has written there.
        return SSubsetFileAttributes(CFileSpec(CStr::FromQString(m_sample)))
            .m_group.GetAttribute(kAttrState)
            .ToQString()
            .trimmed();
    };
    QString seen;
    const bool done = WaitUntil(
        [&] {
            if (state() != seen) {
                seen = state();
                Step(QStringLiteral("sample state: %1").arg(seen));
            }
            // Both conditions are needed: the file has to show state 64, and the unit has to have
            // released port 1, or a following step could find the sample still held.
            return seen == QStringLiteral("64") && !unit->GetInstConfig()->IsPortInUse(1);
        },
        ms);
    if (!done)
        return Fail(QStringLiteral("the degas did not end within %1 s (state %2)")
                        .arg(ms / 1000)
                        .arg(seen));
    Pause();
    return true;
}

// Opens the sample for shared reading and returns the texts of its log entries. The list is empty
// when the sample has no log part.
QStringList CAnalystDriver::SampleLog() const {
    CGasAdsSample sample(GetProgramFileManager(), CFileSpec(CStr::FromQString(m_sample)),
                         kAccessSharedRead);
    QStringList texts;
    if (auto* log = dynamic_cast<CSampleLog*>(sample.GetPart(kSubsetSampleLog)))
        for (const auto& e : log->Entries()) texts << e.Text.ToQString();
    return texts;
}

// Counts the points in the sample the running analysis holds, while SamplePoints() opens the file.
// A missing controller, wizard, sample or data gives 0, so 0 does not prove that an analysis runs.
int CAnalystDriver::RunPoints() const {
    CAnalysisControllerBase* c = NormalController();
    CAnalysisWizardNormal* w = c ? c->Wizard() : nullptr;
    auto sample = w ? w->Samples().GetSample(0) : nullptr;
    return sample && sample->GetCollectedData() ? sample->GetCollectedData()->GetPointCount() : 0;
}

// Follows a started analysis to its end and then checks that the sample file holds at least the
// expected number of points: with 6 expected, 7 pass and 5 fail. Each change of the count is
// reported as a step.
bool CAnalystDriver::WaitForAnalysis(int points, int ms) {
    Step(QStringLiteral("watching the analysis"));
    CAnalysisControllerBase* c = NormalController();
    // Starts below any real count, so that the first look reports even 0 points.
    int shown = -1;
    // Besides watching for the end, each round keeps the highest point count the analyzer has
    // reported. Only the low 16 bits are used, so a value of 0x00030007 counts as 7, and a smaller
    // reading later does not lower the result.
    const bool ended = WaitUntil(
        [&] {
            // The analyzer's own count of the run's points (operation state, offset 64).
            if (C6573InstrumentSystem* system = CAnalyzerStartup::System(0);
                system && system->Status())
                m_iAnalyzerPoints = std::max<int>(
                    m_iAnalyzerPoints, system->Status()->GetLastState().U32At(64) & 0xFFFF);
            if (RunPoints() != shown) {
                shown = RunPoints();
                Step(QStringLiteral("points in the sample: %1").arg(shown));
                // The picture is taken in the round that first sees exactly two points, when the
                // view has data to show.
                if (shown == 2 && !m_options.runningScreenshot.isEmpty()) {
                    Screenshot(m_options.runningScreenshot);
                    Step(QStringLiteral("the running view: %1").arg(m_options.runningScreenshot));
                }
            }
            return c && c->Wizard() && c->Wizard()->GetStateId() == 3;
        },
        ms);
    if (!ended)
        return Fail(QStringLiteral("the analysis did not end; %1 points\n%2")
                        .arg(RunPoints())
                        .arg(InstrumentLog()));
    // The file itself, once the run has let go of it.
    WaitUntil([&] { return SamplePoints() >= points; }, 10000);
    // Checked apart from the wait, which can also end by time or by a request to close the
    // program.
    if (SamplePoints() < points)
        return Fail(QStringLiteral("the sample file holds %1 points, %2 expected\n%3")
                        .arg(SamplePoints())
                        .arg(points)
                        .arg(InstrumentLog()));
    Step(QStringLiteral("analysis ended, %1 points in %2").arg(SamplePoints()).arg(m_sample));
    Pause();
    return true;
}

// Returns up to the requested number of recent log entries as text for failure messages, or a
// short note when there is no analyzer or log.
QString CAnalystDriver::InstrumentLog(int newest) const {
    C6573InstrumentSystem* system = CAnalyzerStartup::System(0);
    if (!system || !system->GetLog()) return QStringLiteral("(no analyzer log)");
    NInstLog::SFilter filter;
    filter.anyCategory = true;
    const auto entries = system->GetLog()->CreateIterator(filter, newest);
    QStringList lines;  // newest first as read: the oldest goes first below
    // Entries arrive newest first, so each goes to the front: reading C, B, A leaves A, B, C. The
    // iterator itself may be null, which the loop condition covers.
    for (; entries && !entries->AtEnd(); entries->Next())
        lines.prepend(entries->Current().text.ToQString());
    return QStringLiteral("the analyzer's log, newest last:\n  ") +
           lines.join(QStringLiteral("\n  "));
}

// Opens the file for shared reading on each call and counts its points. A missing path, file,
// manager or data part gives 0, so it can be polled before the file is complete.
int CAnalystDriver::SamplePoints() const {
    if (m_sample.isEmpty() || !QFile::exists(m_sample)) return 0;
    CFileManager* manager = GetProgramFileManager();
    if (!manager) return 0;
    CGasAdsSample s(manager, CFileSpec(CStr::FromQString(m_sample)), kAccessSharedRead);
    CGasAdsCollectedData* cd = s.GetCollectedData();
    return cd ? cd->GetPointCount() : 0;
}

// Searched for at each call and not stored, because the user or the program may have closed the
// report window in the meantime.
CReportFrame* CAnalystDriver::ReportFrame() const {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* f = dynamic_cast<CReportFrame*>(w); f && f->isVisible()) return f;
    return nullptr;
}

// Opens the report of the current sample on the screen. Two dialogs follow each other here, the
// file selector and the destination, and each has a timer of its own.
bool CAnalystDriver::OpenReport() {
    Step(QStringLiteral("File > Reports of Samples... %1").arg(m_sample));
    bool chosen = false;
    OnNextModal([&chosen, this](QWidget* dialog) { chosen = ChooseFileIn(dialog, m_sample); });
    // The report's destination is asked once the file is chosen: the screen.
    bool onScreen = false;
    // A local timer, so every way out of this function ends it before the variables its callback
    // refers to go away.
    QTimer destination;
    destination.setInterval(20);
    QObject::connect(&destination, &QTimer::timeout, &destination, [&] {
        QWidget* dest = QApplication::activeModalWidget();
        // The file selector may still be the active dialog; it is passed over as long as it offers
        // no Screen button, and the timer looks again 20 ms later.
        if (!dest || !ClickButtonIn(dest, QStringLiteral("Screen"))) return;
        // Stopped before OK is pressed, since the program may run events while it builds the
        // report and the callback would be entered again.
        destination.stop();
        onScreen = ClickButtonIn(dest, QStringLiteral("OK"));
    });
    destination.start();
    if (!Trigger({QStringLiteral("File"), QStringLiteral("Reports of Samples...")})) return false;
    if (!chosen) return Fail(QStringLiteral("the report's file selector did not take the sample"));
    if (!WaitUntil([&] { return onScreen; }, 20000))
        return Fail(
            QStringLiteral("the report's destination dialog did not send it to the screen"));
    if (!WaitUntil([&] { return ReportFrame() != nullptr; }, 20000))
        return Fail(QStringLiteral("no report window opened"));
    if (CMainFrameBase* main = Frame(); main && main->Client()) {
        // Inside the work area the frame sits in a subwindow, so the parent's size is the one that
        // includes the window's border and title.
        const QWidget* window =
            ReportFrame()->parentWidget() ? ReportFrame()->parentWidget() : ReportFrame();
        Step(QStringLiteral("the report window: %1 x %2 in a work area of %3 x %4")
                 .arg(window->width())
                 .arg(window->height())
                 .arg(main->Client()->width())
                 .arg(main->Client()->height()));
    }
    Pause();
    return true;
}

// Selects the first report page whose caption begins with tab and returns the texts its visible
// tables have drawn. An empty list means failure, which has already been recorded through Fail().
QStringList CAnalystDriver::ReportPageTexts(const QString& tab) {
    CReportFrame* frame = ReportFrame();
    if (!frame || !frame->View()) {
        Fail(QStringLiteral("no report window"));
        return {};
    }
    CRptTabCtrl* tabs = frame->View()->Tabs();
    int index = -1;
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i) {
        captions << tabs->tabText(i);
        if (index < 0 && tabs->tabText(i).startsWith(tab)) index = i;
    }
    if (index < 0) {
        Fail(QStringLiteral("the report window has no page %1 (pages: %2)")
                 .arg(tab, captions.join(QStringLiteral(", "))));
        return {};
    }
    Step(QStringLiteral("the report's page %1").arg(tabs->tabText(index)));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    // What the page draws on the screen: the window is painted, then each table's texts read.
    // The page shown before (another report of the sample) may still stand until the chosen one
    // is laid out: its tables are read once the chosen tab is current and has drawn its tables.
    QStringList texts;
    // Serves as both the wait's condition and the collector. The list is cleared on every look, so
    // texts from an earlier look or another page do not mix into the result.
    const auto read = [&] {
        texts.clear();
        if (tabs->currentIndex() != index || !frame->View()->Splitter()) return false;
        // Forces a paint first, because DrawnTexts() returns what the tables have drawn.
        frame->View()->grab();
        // (The viewer's windows carry no meta-object of their own: they are told apart by type.)
        for (QWidget* w : frame->View()->Splitter()->findChildren<QWidget*>())
            if (auto* t = dynamic_cast<CReportTableWin*>(w); t && t->isVisible())
                texts << t->DrawnTexts();
        return !texts.isEmpty();
    };
    if (!WaitUntil(read, 5000)) {
        Fail(QStringLiteral("the page %1 was not shown with its tables").arg(tabs->tabText(index)));
        return {};
    }
    Pause();
    return texts;
}

// Takes the drawn text that directly follows the label, so it relies on the table drawing label
// and value one after the other. Empty means that the page or the value was not found.
QString CAnalystDriver::BetAreaShown() {
    const QStringList texts = ReportPageTexts(QStringLiteral("BET"));
    if (texts.isEmpty()) return {};
    const qsizetype label = texts.indexOf(QStringLiteral("BET surface area:"));
    // A label that is the very last text has no value after it, and reading on would go past the
    // list.
    if (label < 0 || label + 1 >= texts.size()) {
        Fail(QStringLiteral("the BET page shows no surface area: %1").arg(texts.join('|')));
        return {};
    }
    Step(QStringLiteral("BET surface area: %1").arg(texts[label + 1]));
    return texts[label + 1].trimmed();
}

// Reads an exported report as little-endian UTF-16. A file that cannot be opened or lacks the byte
// order mark FF FE gives empty text, so an export in another encoding is not misread.
QString CAnalystDriver::ReadReportText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("\xFF\xFE")) return {};
    // The two bytes of the mark are skipped: FF FE 42 00 leaves 42 00, which is "B".
    return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
}

QString CAnalystDriver::BetAreaIn(const QString& text) {
    // Skips spaces and tabs after the label and captures the rest of that line, so "BET surface
    // area:", a tab and "99.8" give "99.8". Line ends are excluded from both parts, so an empty
    // value does not pick up the next line.
    static const QRegularExpression area(QStringLiteral("BET surface area:[ \t]*([^\r\n]*)"));
    const QRegularExpressionMatch m = area.match(text);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// Presses the report window's Print button, answers the print dialog and moves the PDF that
// appears to the given path.
bool CAnalystDriver::PrintReportToPdf(const QString& pdf) {
    CReportFrame* frame = ReportFrame();
    if (!frame) return Fail(QStringLiteral("no report window to print"));
    auto* print = qobject_cast<QPushButton*>(FindControl(frame, kCtlSelectorPrint));
    if (!print) return Fail(QStringLiteral("the report window has no Print button"));
    Step(QStringLiteral("Print..."));
    // With no printer on the system the print becomes a PDF file beside the sample (in the
    // temporary folder where that folder cannot be written).
    const QList<QDir> folders = {QFileInfo(m_sample).dir(), QDir::temp()};
    // Files already there are remembered by full path, since the two folders may hold equal names.
    // A PDF counts as the result if it was not in this list.
    QStringList before;
    for (const QDir& folder : folders)
        for (const QString& f : folder.entryList({QStringLiteral("*.pdf")}, QDir::Files))
            before << folder.filePath(f);
    // Every report of the sample, then OK.
    // The list of reports is on the print dialog's options page, behind "Options >>".
    OnNextModal([](QWidget* dialog) {
        // The order matters: Select all can be found once the options page is open, and the
        // closing button is pressed last. A button that is not there is skipped, and Print is
        // preferred to OK.
        if (QPushButton* more = ButtonTexted(dialog, QStringLiteral("Options >>")))
            QTest::mouseClick(more, Qt::LeftButton);
        if (QPushButton* all = ButtonTexted(dialog, QStringLiteral("Select all")))
            QTest::mouseClick(all, Qt::LeftButton);
        QPushButton* ok = ButtonTexted(dialog, QStringLiteral("Print"));
        if (!ok) ok = ButtonTexted(dialog, QStringLiteral("OK"));
        if (ok) QTest::mouseClick(ok, Qt::LeftButton);
    });
    QTest::mouseClick(print, Qt::LeftButton);
    QString written;
    WaitUntil(
        [&] {
            for (const QDir& folder : folders)
                for (const QString& f : folder.entryList({QStringLiteral("*.pdf")}, QDir::Files))
                    if (!before.contains(folder.filePath(f))) written = folder.filePath(f);
            // A file appears before its contents do, so an empty one keeps the wait going.
            return !written.isEmpty() && QFileInfo(written).size() > 0;
        },
        20000);
    if (written.isEmpty()) return Fail(QStringLiteral("the print wrote no PDF file"));
    // Neither rename() nor copy() of QFile replaces an existing file, so the result of an earlier
    // run has to go first.
    QFile::remove(pdf);
    if (!QFile::rename(written, pdf) && !QFile::copy(written, pdf))
        return Fail(QStringLiteral("cannot move %1 to %2").arg(written, pdf));
    Step(QStringLiteral("printed to %1").arg(pdf));
    return true;
}

// Exports the shown report through the window's Save As button and waits for a file with contents.
bool CAnalystDriver::ExportReportToText(const QString& text) {
    CReportFrame* frame = ReportFrame();
    if (!frame) return Fail(QStringLiteral("no report window to export"));
    auto* saveAs = qobject_cast<QPushButton*>(FindControl(frame, kCtlSelectorSaveAs));
    if (!saveAs) return Fail(QStringLiteral("the report window has no Save As button"));
    Step(QStringLiteral("Save As... %1").arg(text));
    // With the old file gone, a size above 0 can come only from this export; a missing file counts
    // as size 0.
    QFile::remove(text);
    // The path is captured by value, so the handler does not depend on this function's parameter.
    OnNextModal([text](QWidget* dialog) { ChooseFileIn(dialog, text); });
    QTest::mouseClick(saveAs, Qt::LeftButton);
    if (!WaitUntil([&] { return QFileInfo(text).size() > 0; }, 20000))
        return Fail(QStringLiteral("the export wrote no %1").arg(text));
    return true;
}

// Leaves through File > Exit inside the program's main loop and stores the loop's result in code.
// Returning true says that no dialog came up on the way, not that code is 0, so the caller has to
// look at both.
bool CAnalystDriver::Quit(int& code) {
    Step(QStringLiteral("File > Exit"));
    QAction* exit = FindAction({QStringLiteral("File"), QStringLiteral("Exit")});
    if (!exit) return Fail(QStringLiteral("no File > Exit"));
    // The command runs from the program's own loop, as main() runs it; a question or any other
    // dialog on the way out is a fault: it is noted and answered No so the loop can end.
    QStringList asked;
    // Queued so that it runs once Run() has entered the loop; an exit requested before the loop
    // starts would have no effect on it.
    QTimer::singleShot(0, exit, &QAction::trigger);
    auto* watch = new QTimer(qApp);
    watch->setInterval(50);
    // asked is held by reference, so the timer must be gone before this function returns; it is
    // deleted right after Run().
    QObject::connect(watch, &QTimer::timeout, watch, [&asked]() {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            asked << modal->windowTitle() + QStringLiteral(": ") + VisibleTexts(modal);
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
    });
    watch->start();
    // Bounds the exit to one minute: a program that does not end by itself leaves the loop with
    // code 99.
    QTimer::singleShot(60000, watch, []() { QCoreApplication::exit(99); });
    code = m_app->Run();
    // Tells the destructor that the program has already ended, so it leaves ExitInstance() alone.
    m_exited = true;
    // The one-minute limit has this timer as its context object, so deleting it cancels that call
    // as well.
    delete watch;
    if (!asked.isEmpty())
        return Fail(QStringLiteral("the program asked on the way out: ") +
                    asked.join(QStringLiteral("; ")));
    return true;
}
