// An analyst's first hour in 6573, driven through the program itself: its application object and
// main window started as main() starts them, then menu commands and dialog controls only (QTest on
// the real widgets). The end-to-end test and the demonstration (analyst_demo) run the same steps;
// on a display the windows are shown and each step is left on screen for a moment.
//
// CSimulatedAnalyzer runs the analyzer the program talks to: sim_analyzer and qvx_app under a
// temporary root of their own, on a scaled clock and free loopback ports, the board laid out as
// flashed (its boot block and the application image the program carries).
#pragma once

#include <sys/types.h>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class C6573App;
class CMainFrameBase;
class QAction;
class QWidget;
class CReportFrame;

class CSimulatedAnalyzer {
public:
    // `binDir`: where the build put sim_analyzer, qvx_app and Hardware/6573.BIN.
    CSimulatedAnalyzer(QString binDir, int clockScale);
    ~CSimulatedAnalyzer();
    CSimulatedAnalyzer(const CSimulatedAnalyzer&) = delete;
    CSimulatedAnalyzer& operator=(const CSimulatedAnalyzer&) = delete;

    // Starts both programs and waits for the controller's idle screen; false with Failure().
    bool Start(const QString& scenario);
    void Stop();
    // Kills qvx_app outright (SIGKILL, as a crash would) and waits until its processes have
    // ended; the simulator runs on.
    bool KillController();
    // Starts qvx_app (again) on the same root and ports and waits for its idle screen.
    bool StartController();
    int TcpPort() const { return m_tcp; }
    int UdpPort() const { return m_udp; }
    const QString& Root() const { return m_root; }
    QString Failure() const { return m_failure; }
    // The controller's and the simulator's output so far.
    QString Logs() const;
    // Keeps the root (it is removed otherwise).
    void Keep() { m_keep = true; }

private:
    pid_t Spawn(const QStringList& argv, const QString& log);
    QString m_bin;
    int m_scale;
    QString m_root;
    pid_t m_sim = -1, m_app = -1;
    int m_tcp = 0, m_udp = 0;
    QString m_failure;
    bool m_keep = false;
};

struct SAnalystOptions {
    QString home;       // the fresh home of the program
    int linkPort = 0;   // qvx_app's TCP port (--link-port)
    QString discovery;  // "address:port" of qvx_app's discovery datagrams (--discovery)
    QString serial = QStringLiteral("M1");
    QString address = QStringLiteral("127.0.0.1");
    // Shown on a display, each step left on screen this long (0: offscreen pace).
    int pauseMs = 0;
    // A grab of the main window taken while the analysis runs (none when empty).
    QString runningScreenshot;
    // The report types ticked in the new sample's report options (as the list names them).
    QStringList reports = {QStringLiteral("BET Surface Area")};
    // One line per step (the demonstration prints them).
    std::function<void(const QString&)> say;
};

class CAnalystDriver {
public:
    explicit CAnalystDriver(SAnalystOptions options);
    ~CAnalystDriver();
    CAnalystDriver(const CAnalystDriver&) = delete;
    CAnalystDriver& operator=(const CAnalystDriver&) = delete;

    // The steps, in the order an analyst takes them; each answers false with Failure() set.
    bool StartProgram();
    bool CreateSample(const QString& name, double massGrams);
    bool AddAnalyzer();
    bool StartAnalysis();
    // Halvicon > Add... with the serial of a demonstration degas unit; answers once it is up.
    bool AddDemoDegasUnit(const QString& serial);
    // The degas unit's Degas...: the sample chosen on the second port with its row's button (in
    // the file selector), Start; answers once the unit has degassed it to its end and the file
    // says so (state 64), within `ms`.
    bool DegasSample(int ms);
    // The sample file's log entries, oldest first (as any reader of the file would see them).
    QStringList SampleLog() const;
    // Until the sample file holds `points` points and the analysis has ended.
    bool WaitForAnalysis(int points, int ms);
    bool OpenReport();
    // Shows the report's page whose tab starts with `tab` and answers the texts its tables draw
    // on the screen (empty, with Failure() set, when there is no such page).
    QStringList ReportPageTexts(const QString& tab);
    // The BET surface area as the report window's BET page draws it ("99.6414 ± 0.0457 m²/g");
    // empty, with Failure() set, when the page or the area is missing.
    QString BetAreaShown();
    // A report exported as text (the program's Unicode text: UTF-16 with its byte-order mark),
    // and the BET surface area a report text holds (empty when none).
    static QString ReadReportText(const QString& path);
    static QString BetAreaIn(const QString& text);
    bool PrintReportToPdf(const QString& pdf);
    bool ExportReportToText(const QString& text);
    // File > Exit; the program's exit code (as main() would return it) in `code`.
    bool Quit(int& code);

    QString Failure() const { return m_failure; }
    const QString& SamplePath() const { return m_sample; }
    // The points in the sample file (read as any reader of the file would).
    int SamplePoints() const;
    // The most points the analyzer reported for the run while it was watched.
    int AnalyzerPoints() const { return m_iAnalyzerPoints; }
    // The points the running analysis holds so far.
    int RunPoints() const;
    // The newest entries of the first analyzer's log (what its Log window lists), oldest first.
    QString InstrumentLog(int newest = 20) const;
    // The report window shown (null when none).
    CReportFrame* ReportFrame() const;
    CMainFrameBase* Frame() const;
    // A grab of the main window into `png` (the demonstration's screenshots).
    bool Screenshot(const QString& png) const;
    // What the program noted while starting and shutting down.
    QStringList Trace() const;

    // Helpers of the steps, public for the test's own checks.
    QAction* FindAction(const QStringList& path) const;
    bool Trigger(const QStringList& path);
    // Runs the event loop until `done` holds or `ms` real milliseconds have passed.
    static bool WaitUntil(const std::function<bool()>& done, int ms);
    // Runs `act` on the next modal dialog that opens within `ms` (posted before the command
    // that opens it, since that command does not return until the dialog closes). The returned
    // timer is the pending watch: a step whose dialog did not come deletes it, so it cannot act
    // on the next step's dialog.
    QTimer* OnNextModal(std::function<void(QWidget*)> act, int ms = 20000);
    // Fills the program's file selector (a modal dialog) with `path` and confirms it; false when
    // `dialog` is not the selector or it stayed open.
    static bool ChooseInSelector(QWidget* dialog, const QString& path);
    // The same for a file dialog or the program's selector.
    static bool ChooseFileIn(QWidget* dialog, const QString& path);
    // The MDI child window whose title starts with `title` (null when none is shown).
    QWidget* Window(const QString& title) const;
    // The titles of the shown windows.
    QStringList WindowTitles() const;

private:
    bool SelectReports(QWidget* window, const QStringList& reports);
    bool Fail(const QString& why);
    void Step(const QString& what);
    void Pause() const;

    SAnalystOptions m_options;
    std::unique_ptr<C6573App> m_app;
    QString m_failure;
    QString m_sample;
    bool m_exited = false;
    // Dialogs that stayed open with no step answering them (closed by the driver).
    QStringList m_unanswered;
    int m_iAnalyzerPoints = 0;
};
