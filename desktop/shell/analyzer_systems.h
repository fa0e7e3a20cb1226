// The analyzers in the program: the main window as the instrument systems' host (their popups in
// the menu bar, command routing, questions and file choices), the analyzer's instrument system
// with its status distributor and analysis controllers, and the start of the configured analyzers
// once the main window's loop runs.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "desktop/control/analysis_controller.h"
#include "desktop/control/analysis_state.h"
#include "desktop/control/frames/analysis_frame.h"
#include "desktop/control/frames/analyzer_calibrations.h"
#include "desktop/control/frames/panel_prompt.h"
#include "desktop/control/panel_operation.h"
#include "desktop/control/run_reports.h"
#include "desktop/instrument/inst_init.h"
#include "desktop/instrument/inst_system.h"
#include "desktop/instrument/status_poller.h"
#include "desktop/instrument/status_sinks.h"

class CMainFrameBase;
class CProfileFile;
class CFileManager;
class CInstConfig6573;
class QMenu;
class CServiceTestController;
class CGasAnalysisSamplesData;
class CAddAnalyzerDialog;
class CInstInitProgress;
class QAction;
class CShellReportServices;

// The main window as the instrument systems see it.
class CFrameInstrumentHost : public IInstrumentHost {
public:
    explicit CFrameInstrumentHost(CMainFrameBase& frame);
    ~CFrameInstrumentHost() override;
    CFrameInstrumentHost(const CFrameInstrumentHost&) = delete;
    CFrameInstrumentHost& operator=(const CFrameInstrumentHost&) = delete;

    void InsertInstrumentMenu(int position, const CStr& caption, int menuId,
                              int32_t commandBase) override;
    void DeleteInstrumentMenu(int position) override;
    void BindCommand(int32_t command, std::function<void()> handler) override;
    void BindUpdate(int32_t command, std::function<void(SInstMenuState&)> update) override;
    void UnbindCommand(int32_t command) override;
    void PostCommand(int32_t command) override;
    void PostMainMessage(unsigned message) override;
    bool IsActiveChildMaximized() const override;
    void CloseMainWindow(unsigned reason) override;
    bool AskYesNo(unsigned messageId) override;
    void PostNote(const CStr& text) override;
    std::string ChooseFile(int kind, unsigned title, const std::string& folder,
                           const std::string& filter, const std::string& proposed) override;
    bool IsOptionKeySet(int index) const override;
    bool HasFullUserRights() const override;
    bool IsServiceMode() const override;

    // Runs the update handlers of the popup's items (the popup is about to show).
    void UpdateItems(QMenu* menu);
    // File choice of the calibration commands; the program's file selector unless a test sets one.
    std::function<std::string(int kind, const std::string& folder, const std::string& proposed)>
        chooseFile;
    unsigned CloseReason() const { return m_closeReason; }
    // The commands bound now, ascending.
    std::vector<int32_t> BoundCommands() const;

private:
    CMainFrameBase& m_frame;
    std::map<int32_t, std::unique_ptr<char>> m_owners;  // one subscription owner per command
    std::map<int32_t, std::function<void(SInstMenuState&)>> m_updates;
    unsigned m_closeReason = 0;
};

// One analyzer in the program: its started link (owned by the starter), its status distributor,
// its requests and the four analysis controllers.
class C6573InstrumentSystem : public CInstrumentSystemBase, private CInstrument::CObserver {
public:
    struct SContext {
        CFileManager* hub = nullptr;
        std::function<bool()> serviceMode;
        std::function<void(const CStr&)> showError;
        std::function<bool(unsigned)> askYesNo;
        // A question whose text is already formatted with the sample's values.
        std::function<bool(unsigned, const CStr&)> askYesNoText;
        // Where a finished run's reports go. A sample the run still holds opens in a window
        // sharing it with the run; any other through `reports.openSample`.
        SRunReports reports;
        // Closes the editor window of a port's sample before a start; false when it refused.
        std::function<bool(const CFileSpec&)> closeSampleEditor;
        // The program's settings file (the analysis window's live graph keeps its choices
        // there); none: the graph's defaults.
        CProfileFile* settings = nullptr;
    };

    C6573InstrumentSystem(CInstInit6573& init, std::shared_ptr<CInstrumentComBase> link,
                          const SContext& context);
    ~C6573InstrumentSystem() override;

    void AddMenu(uint16_t unit, int position, int menuId) override;
    void RemoveMenu(int position) override;
    void LoadCalibration(const std::string& file) override;
    void SaveCalibration(const std::string& file) override;
    void RestoreCalibration(const std::string& file, const std::string& backup) override;
    void WriteCalibrationSummary(std::u16string& out) override;
    int32_t CountWaitingRestartHolds() const override;

    CInstInit6573& Init() const { return m_init; }
    CStatusSource* Status() const { return m_pStatus.get(); }
    // The controller of an analysis mode (kModeNormal ... kModeReference).
    CAnalysisControllerBase* Controller(int32_t mode) const;
    // The analyzer's calibrations; null while it has no poller.
    CAnalyzerCalibrations* Calibrations() const { return m_pCalibrations.get(); }
    // What the analyzer's front panel runs: logged, and its operator prompts offered here.
    CPanelOperationPrompt* PanelOperation() const { return m_pPanelOperation.get(); }
    // Whether the analyzer's module answers, as the analyzer last said.
    const CModuleAnswerWatch* ModuleWatch() const { return m_pModuleWatch.get(); }
    // For the commands that drive the analyzer: true when its link is up and its analysis module
    // answers; otherwise a note says which does not, and the command should not go on. A command
    // that starts an operation (`starts`) is also refused while the analyzer holds an analysis
    // another program started, running or ended and not yet taken: that program's data would go.
    bool CheckAnalyzerAnswers(bool starts = true);
    static constexpr unsigned kMsgModuleDoesNotAnswer = 2556;
    static constexpr unsigned kMsgForeignRunHolds = 2561;
    // An analysis another program started: the log's line and the sample field.
    static constexpr unsigned kMsgForeignRun = 2559;
    static constexpr unsigned kMsgForeignRunSample = 30162;
    // Whether the analysis the analyzer runs was started by another program (see OnOperationState).
    bool ShowsForeignRun() const { return m_fForeignRun; }
    const SAnalyzerProfile& Profile() const { return m_Profile; }
    // What the analysis window of a controller gets: the analyzer's schematic source and Po
    // tube, and the opening of a port's sample (the header's port buttons) in a window of the
    // main window that shares the sample with the run.
    SAnalysisFrameServices AnalysisServices(CAnalysisControllerBase& c);
    // The service-test controllers (modes 0 and 2), owned by the controller list.
    const std::vector<CServiceTestController*>& ServiceControllers() const { return m_Service; }
    // The instrument, status and log windows' controllers, in the order they were made.
    const std::vector<CInstrumentControllerBase*>& WindowControllers() const { return m_Windows; }

    // Gives every analyzer's system its three windows: the instrument window (the schematic over
    // the status display), the status window and the log window, each an MDI child that its menu
    // command brings up again. False removes the maker.
    static void RegisterWindowMaker(bool on);

private:
    // The views of the instrument and status windows, sized from the dialog font.
    std::shared_ptr<void> InstrumentViews();
    std::shared_ptr<void> StatusViews();
    void OnOperationState(const CComOperTypes::SOperationState& state) override;
    // One of this program's analysis windows runs an analysis (or has just ended one, when
    // `orJustEnded`: it shows its review).
    bool OwnAnalysisRuns(bool orJustEnded = false) const;
    // Opens the sample of one of the controller's ports in a window sharing it with the run;
    // false when no port holds the file.
    static bool OpenRunPortSample(CAnalysisControllerBase* controller, const CFileSpec& file);
    static bool OpenSharedPortSample(const std::shared_ptr<CGasAnalysisSamplesData>& samples,
                                     const CFileSpec& file);

    CInstInit6573& m_init;
    std::unique_ptr<CStatusSource> m_pStatus;
    std::unique_ptr<COperFERequests> m_pRequests;
    SAnalyzerProfile m_Profile;
    std::vector<CAnalysisControllerBase*> m_Analysis;   // owned by the controller list
    std::vector<CInstrumentControllerBase*> m_Windows;  // owned by the controller list
    std::vector<CServiceTestController*> m_Service;     // owned by the controller list
    std::vector<int32_t> m_BoundCommands;
    std::unique_ptr<CAnalyzerCalibrations> m_pCalibrations;
    std::unique_ptr<CPanelOperationPrompt> m_pPanelOperation;
    std::unique_ptr<CModuleAnswerWatch> m_pModuleWatch;
    bool m_fForeignRun = false;
    // Keeps the profile's analyzer settings (volume correction, Po tube, tall elevator) those of
    // the configuration, also after its dialog changed them.
    std::unique_ptr<CInstConfigData> m_pProfileSettings;
    CProfileFile* m_pSettings = nullptr;
};

// The run reports of the program: the report library of its report services, a sample the run
// no longer holds opened in the main window, and a warning for reports that could not be made.
SRunReports MakeRunReports(CShellReportServices& services, CMainFrameBase& frame);

// Starts the configured analyzers when the main window answers message 1334, builds each one's
// instrument system when it is up and removes it when it is lost.
class CAnalyzerStartup {
public:
    CAnalyzerStartup(CMainFrameBase& frame, CProfileFile& profile, std::string programFolder,
                     C6573InstrumentSystem::SContext context);
    ~CAnalyzerStartup();
    CAnalyzerStartup(const CAnalyzerStartup&) = delete;
    CAnalyzerStartup& operator=(const CAnalyzerStartup&) = delete;

    // Posts the analyzers' start-up request (the start runs from the main window's loop).
    void Post();
    CFrameInstrumentHost& Host() { return m_host; }
    CAnalyzerStarter* Starter() const { return m_pStarter.get(); }
    // The running analyzer of a slot (0 ... 5); null when none.
    static C6573InstrumentSystem* System(int slot);
    // What the start did, one line each (the scripted run prints it).
    std::function<void(const QString&)> note;
    // Options > Add Analyzer...: opens the dialog (modeless; a second command brings it to the
    // top); its OK writes the unit into the settings and starts it.
    void OnAddAnalyzer();
    CAddAnalyzerDialog* AddDialog() const;
    // The progress window of the start of analyzer `index` (1 ...), null when none is open.
    CInstInitProgress* Progress(uint16_t index) const;
    QAction* AddAnalyzerAction() const { return m_pAddAction; }

private:
    void Begin();
    void StartAdded(uint16_t unit);
    void OnStarted(CInstInit6573& init);
    void OnEnded(CInstInit6573& init);
    void OnLost(CInstInit6573& init);
    void HoldForAnOpenRun(CInstInit6573& init);
    CInstInitProgress& ShowProgress(CInstInit6573& init);

    CMainFrameBase& m_frame;
    CProfileFile& m_profile;
    std::string m_programFolder;
    C6573InstrumentSystem::SContext m_context;
    CFrameInstrumentHost m_host;
    std::unique_ptr<CAnalyzerStarter> m_pStarter;
    bool m_fRunOnceHeld = false;
    // Units whose start was given up while this home recorded a run on them: the registration is
    // held for each such run until a later start of the unit picks it up.
    std::set<uint16_t> m_OpenRunHolds;
    // The unit Add Analyzer wrote, until it comes up; one that ends without coming up is not
    // kept.
    uint16_t m_uAddedUnit = 0;
    QAction* m_pAddAction = nullptr;
    QPointer<CAddAnalyzerDialog> m_pAddDialog;
    std::map<uint16_t, std::unique_ptr<CInstInitProgress>> m_progress;
};
