// The program's presence of one connected instrument (an instrument system): its popup in the
// menu bar and the commands the base serves (manual control, calibration files), the list of its
// controllers, its log and configuration, and the start-up kinds that start the configured units
// one after another, keep the running systems in six slots, answer the close query and delete them
// at the close.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/prob_diag_data.h"
#include "desktop/instrument/sched_diag_data.h"
#include "desktop/instrument/sched_start_dlg.h"
#include "desktop/instrument/scr_log_monitor.h"
#include "linklib/tm1shot.h"

class CCommPhysicalTCP;
class CInstLog;
class CProfileFile;
class CInstrumentSystemBase;

// What a menu update sets on one item.
struct SInstMenuState {
    bool enabled = true;
    bool checked = false;
};

// The main window and the user as the instrument systems see them. The program's frame answers;
// tests record.
class IInstrumentHost {
public:
    virtual ~IInstrumentHost() = default;
    // Inserts the instrument's popup (menu resource `menuId`, commands from `commandBase`) at the
    // position of the menu bar.
    virtual void InsertInstrumentMenu(int position, const CStr& caption, int menuId,
                                      int32_t commandBase) = 0;
    virtual void DeleteInstrumentMenu(int position) = 0;
    virtual void RedrawMenuBar() {}
    virtual void BindCommand(int32_t command, std::function<void()> handler) = 0;
    virtual void BindUpdate(int32_t command, std::function<void(SInstMenuState&)> update) = 0;
    // Removes the command's handler and update handler.
    virtual void UnbindCommand(int32_t command) = 0;
    // A menu command posted to the main window (it runs after the current one).
    virtual void PostCommand(int32_t command) = 0;
    // A private window message to the main window (1334, 1335: the start-up requests).
    virtual void PostMainMessage(unsigned message) = 0;
    virtual bool HasMainWindow() const { return true; }
    virtual bool IsActiveChildMaximized() const { return false; }
    // Closes the main window, keeping the reason (a message id) for the close.
    virtual void CloseMainWindow(unsigned reason) = 0;
    virtual bool AskYesNo(unsigned messageId) = 0;
    virtual void PostNote(const CStr& text) = 0;
    // The file chosen in the file selector (empty: cancelled). Kind 1 opens an existing file, kind
    // 2 saves (the file need not exist).
    virtual std::string ChooseFile(int kind, unsigned title, const std::string& folder,
                                   const std::string& filter, const std::string& proposed) = 0;
    virtual bool IsOptionKeySet(int index) const { return index < 0; }
    virtual bool HasFullUserRights() const { return true; }
    virtual bool IsServiceMode() const { return false; }
};
// The program's host; null until the main window is up (the systems then do nothing visible).
void SetInstrumentHost(IInstrumentHost* host);
IInstrumentHost* GetInstrumentHost();

// The link-side object that instrument systems share: eight slots of systems.
class CInstrumentComBase {
public:
    static constexpr int kSlots = 8;
    virtual ~CInstrumentComBase() = default;
    // Enters the system in the first free slot; false (not entered) when all are taken.
    bool AddSystem(CInstrumentSystemBase* system);
    // Clears every slot that holds the system; true when all slots are empty afterwards.
    bool RemoveSystem(CInstrumentSystemBase* system);
    CInstrumentSystemBase* GetSystem(int slot) const;

private:
    std::array<CInstrumentSystemBase*, kSlots> m_Systems{};
};

// Reacts to the configuration's busy mark: with option flag 8, manual control is switched off
// while the instrument is busy and back on after.
class CConfigIdleNotifier : public CInstConfigData {
public:
    CConfigIdleNotifier(CInstConfigBase* config, CInstrumentSystemBase* system);
    void OnBusyChanged(bool busy) override;

private:
    CInstrumentSystemBase* m_pSystem;
    bool m_fSavedManual = false;
};

class CInstrumentSystemBase : public CTimeOneShotEvH {
public:
    // Command offsets from the configuration's menu base.
    static constexpr int32_t kCmdManualControl = 0;
    static constexpr int32_t kCmdInstrumentWindow = 1;
    static constexpr int32_t kCmdStatusWindow = 2;
    static constexpr int32_t kCmdConfigure = 3;
    static constexpr int32_t kCmdLogWindow = 4;
    static constexpr int32_t kCmdServiceEdit = 6;
    static constexpr int32_t kCmdServiceReport = 8;
    static constexpr int32_t kCmdServiceExport = 9;
    static constexpr int32_t kCmdServiceList = 10;
    static constexpr int32_t kCmdDiagnosticReports = 19;
    static constexpr int32_t kCmdEditSchedule = 20;
    static constexpr int32_t kCmdProblemDiagnostic = 21;
    static constexpr int32_t kCmdRestoreCalibration = 90;
    static constexpr int32_t kCmdSaveCalibration = 91;
    static constexpr int kBusyGateOption = 8;
    static constexpr unsigned kMsgMenuCaption = 2016;
    static constexpr unsigned kMsgLost = 1989;
    static constexpr unsigned kMsgCalibrationTitle = 2564;
    // The caption of the calibration files' type in the file dialogs.
    static constexpr unsigned kMsgCalibrationFiles = 2279;
    static constexpr unsigned kMsgRestoreQuestion = 2277;
    static constexpr unsigned kMsgInfoWriteFailed = 2596;

    // Registers in the link object (which lives as long as a system holds it).
    explicit CInstrumentSystemBase(std::shared_ptr<CInstrumentComBase> link);
    ~CInstrumentSystemBase() override;
    CInstrumentSystemBase(const CInstrumentSystemBase&) = delete;
    CInstrumentSystemBase& operator=(const CInstrumentSystemBase&) = delete;

    void TimeExpired() override;
    virtual void AddMenu(uint16_t unit, int position, int menuId);
    virtual void RemoveMenu(int position);
    virtual void LoadCalibration(const std::string& file) { (void)file; }
    virtual void SaveCalibration(const std::string& file) { (void)file; }
    // Restore Calibration: the calibration in use is kept in `backup`, then `file` is loaded;
    // `backup` may be the very file restored (its calibration is read before it is replaced).
    // By default through SaveCalibration and LoadCalibration.
    virtual void RestoreCalibration(const std::string& file, const std::string& backup);
    virtual void WriteCalibrationSummary(std::u16string& out) { (void)out; }
    // Enables and checks the instrument's items (the manual-control and calibration commands).
    virtual void UpdateMenu(int32_t command, SInstMenuState& state);
    // How many of the restart registration's holds this system's windows keep while they only
    // wait on the analyst (a service test at its choice of file, or after its run ended): nothing
    // runs for them, so they do not make the program ask before it closes.
    virtual int32_t CountWaitingRestartHolds() const { return 0; }

    // Keeps the configuration, makes its log and idle notifier and enters it in the map of kinds.
    void SetConfig(std::shared_ptr<CInstConfigBase> config, int kind);
    // The TCP link's addressing from the instrument's section ("Model", empty or missing: the
    // given model; "Serial", missing: "000"; "TCPAddr", missing: "0.0.0.0"; an empty serial or
    // address stays empty) and "PCIP" of section "private" (missing: "0.0.0.0"). Each value is
    // written back, so that the settings file shows what the link uses. The analyzer's
    // initialisation object owns the configuration while it connects, hence static.
    static void ConfigureTcpLink(CInstConfigBase& config, CCommPhysicalTCP& layer,
                                 const std::string& defaultModel, int port);
    void EnableBusyGate() { m_fBusyGate = true; }
    bool IsBusyGateOn() const { return m_fBusyGate; }
    // The controllers live in the control library above this one: the system owns them (in
    // creation order) and releases them, first emptying each slot.
    void AddController(std::shared_ptr<void> controller);
    void ReleaseControllers();
    size_t ControllerCount() const { return m_Controllers.size(); }

    // The script log monitor on the instrument's script channel, with the instrument's log and
    // its record in the instrument's settings file under `subsetId`; replaces any monitor made
    // before. The caller starts it once the instrument is set up. Null without a configuration.
    static constexpr uint16_t kScriptLogSubset = 1540;
    CScrLogMonitor* CreateScriptLogMonitor(CScrCommTransport* channel,
                                           CScrLogMonitor::EntryHandler handler,
                                           uint16_t subsetId = kScriptLogSubset);
    CScrLogMonitor* GetScriptLogMonitor() const { return m_pScriptLog.get(); }

    std::shared_ptr<CInstLog> GetLog() const { return m_pLog; }
    std::shared_ptr<CInstConfigBase> GetConfig() const { return m_pConfig; }
    CInstrumentComBase* GetLink() const { return m_pLink.get(); }
    // The configuration's display name; empty without one.
    std::string GetName() const;
    bool IsMenuBound() const { return m_iMenuBase >= 0; }

    // The instrument failed to start or was lost: a note (when asked), a log entry, and its
    // start-up kind removes it, which deletes this object: nothing may touch it after the call.
    void OnInstrumentLost(bool closeWhenNone, bool notify);
    void ToggleManualControl();
    // The instrument's log window (command base + 4). The window lives in a library above this
    // one, which registers the opener at start-up; without one nothing happens.
    using LogWindowOpener = std::function<void(CInstrumentSystemBase&)>;
    static void SetLogWindowOpener(LogWindowOpener opener);
    // Closes the log window of a log whose system goes (the window would show a log that no
    // longer gets entries, beside the new one of a unit added again).
    using LogWindowCloser = std::function<void(CInstLog&)>;
    static void SetLogWindowCloser(LogWindowCloser closer);
    void OpenLogWindow();

    // The service commands of the instrument's menu (offsets 6, 8, 9, 10: the service-test files;
    // 19 the diagnostic reports) live in the service-test library, which registers them; each
    // gets the system and the configuration's instrument kind. An offset without a command does
    // nothing. Offset 20 edits the schedule (OnEditSchedule), 21 runs OnProblemDiagnostic.
    using ServiceCommand = std::function<void(CInstrumentSystemBase&, int instrumentKind)>;
    static void SetServiceCommand(int32_t offset, ServiceCommand command);
    // Binds the service commands (once; after the first service-test controller was made).
    void RegisterServiceMenu();
    void UnregisterServiceMenu();
    bool IsServiceMenuBound() const { return m_fServiceMenuBound; }

    // The three standard windows: "InstrumentWindow" (offset 1) and "StatusWindow" (2), open at
    // first, and "LogWindow" (4), whose one view the instrument's log makes.
    struct SWindowDescriptor {
        int32_t offset;
        bool initiallyOpen;
        const char* windowName;
        unsigned caption;
        unsigned icon;
        unsigned minimizedCaption;
    };
    static const std::array<SWindowDescriptor, 3>& WindowDescriptors();
    // Makes a simple controller for one window from its descriptor and view factory (opaque
    // here: the control library that makes the controllers knows its type). The control library
    // registers it; without one no window controller is made.
    using WindowControllerMaker = std::function<std::shared_ptr<void>(
        CInstrumentSystemBase&, const SWindowDescriptor&, const std::shared_ptr<void>& views)>;
    static void SetWindowControllerMaker(WindowControllerMaker maker);
    // The derived system passes the view factories of the instrument and status windows; the log
    // window's comes with the maker. Answers the number of controllers made.
    int CreateWindowControllers(const std::shared_ptr<void>& instrumentViews,
                                const std::shared_ptr<void>& statusViews);
    // One further simple controller from its descriptor, appended to the list; null without a
    // maker.
    std::shared_ptr<void> CreateSimpleController(const SWindowDescriptor& descriptor,
                                                 const std::shared_ptr<void>& views);
    // Opens report files of the user-diagnostics folder in the report viewer (service command
    // 19, the service-test library's report-files command for the instrument kind).
    virtual void OpenDiagnosticReports();
    void OnSaveCalibration();
    void OnRestoreCalibration();
    // The question before a calibration is restored from a chosen file (an analyzer's by
    // default); true goes ahead.
    virtual bool ConfirmRestoreCalibration();
    // The instrument's information file: UTF-16 with a byte-order mark, CR LF lines. False (and
    // warning 2596) when the stream failed.
    bool WriteInfoFile();

    // Scheduled diagnostics. The schedule record on the configuration's schedule file, read when
    // the file is there and written otherwise, with the folders of its runs under
    // `userDiagFolder`. SetConfig makes it when the program has a user-diagnostics folder.
    void CreateDiagnosticRecords(const std::string& userDiagFolder);
    CScrScheduleDiagnosticData* GetSchedule() const { return m_pSchedule.get(); }
    CProblemDiagnosticData* GetProblemDiagnostic() const { return m_pProblemDiag.get(); }
    // The problem-diagnostic command (service command 21): the archive dialog over the record,
    // which is saved on OK and reread otherwise.
    void OnProblemDiagnostic();
    // The scheduled-diagnostics controller's starter (not owned; the controller list owns it).
    // Without one no schedule is announced: there would be nothing to run its tests.
    void SetScheduledDiagnostics(ISchedDiagRunner* runner) { m_pSchedRunner = runner; }
    // Examines the schedule: announces the first due schedule that is not pending, or sets the
    // schedule timer for the next check (at most an hour ahead).
    void CheckSchedule();
    bool IsScheduleDue(int entry, int64_t now) const;
    // Marks the schedule pending, saves the record and announces it (not while busy).
    void RunSchedule(int entry);
    // The schedule's edit dialog (service command 20): saved on OK, reread on Cancel; then the
    // schedule is examined again.
    void OnEditSchedule();
    // The open announcements (tests).
    size_t OpenAnnouncementCount() const;
    CSchedStartOrNotDlg* GetAnnouncement() const;
    bool IsScheduleTimerRunning() const { return m_ScheduleTimer.IsRunning(); }
    uint32_t GetScheduleTimerMs() const { return m_ScheduleTimer.GetInterval().Msec(); }
    // Today's date as "yyyy-MM-dd" (the calendar clock tests can replace).
    static std::string GetTodayText();
    // The file type of the calibration files, with the backup of the last restore when named.
    static std::string CalibrationFilter(const std::string& backupName);

private:
    std::shared_ptr<CInstrumentComBase> m_pLink;
    std::shared_ptr<CInstLog> m_pLog;
    std::unique_ptr<CScrLogMonitor> m_pScriptLog;
    std::vector<std::shared_ptr<void>> m_Controllers;
    bool m_fBusyGate = false;
    std::unique_ptr<CScrScheduleDiagnosticData> m_pSchedule;
    std::unique_ptr<CProblemDiagnosticData> m_pProblemDiag;
    ISchedDiagRunner* m_pSchedRunner = nullptr;
    // Announcements are freed once closed, at the next announcement or with the system: one may
    // be closing while its own handler still runs.
    std::vector<std::unique_ptr<CSchedStartOrNotDlg>> m_Announcements;
    CTimeOneShot m_ScheduleTimer;
    int64_t m_iStartTick = 0;
    std::unique_ptr<CConfigIdleNotifier> m_pIdleNotifier;
    std::shared_ptr<CInstConfigBase> m_pConfig;
    int32_t m_iMenuBase = -1;  // the commands bound by AddMenu; -1: none
    bool m_fServiceMenuBound = false;
    int32_t m_iServiceBase = -1;  // the base the service commands were bound with
};

// The start-up of one kind of instrument (0 analyzers, 1 vacuum prep units): six slots of running
// systems, the configured count and the start callback.
class CInitStartupType {
public:
    static constexpr int kSlots = 6;
    static constexpr unsigned kMsgCloseQuestion = 1988;
    static constexpr unsigned kCloseReasonLastAnalyzer = 1990;
    static constexpr unsigned kMsgShutdownEntry = 2533;

    static CInitStartupType& Get(int kind);
    // The kind of the system that holds the configuration; null when none.
    static CInitStartupType* ForSystem(const CInstConfigBase* config);
    static void MapConfig(const CInstConfigBase* config, int kind);
    static void UnmapConfig(const CInstConfigBase* config);

    virtual ~CInitStartupType();
    CInitStartupType(const CInitStartupType&) = delete;
    CInitStartupType& operator=(const CInitStartupType&) = delete;

    int GetKind() const { return m_iKind; }
    CInstrumentSystemBase* GetSystem(int index) const;
    // Takes the system into slot `index` (ignored at or past the maximum: the system is deleted)
    // and inserts its menu (resource index + value).
    virtual void AddSystem(int index, std::unique_ptr<CInstrumentSystemBase> system, int value);
    // Removes the system's menus, clears its slots and deletes it.
    virtual void RemoveSystem(CInstrumentSystemBase* system, bool closeWhenNone);
    virtual const char* GetCountKey() const = 0;
    virtual std::string FormatUnitName(int unit) const = 0;
    // The menu-bar position of a slot's popup.
    virtual int MenuPosition(int index) const = 0;

    // Reads the configured count (at most `maximum`), runs the preparation and, with at least one
    // unit configured, takes the restart registration and starts unit 1.
    void Begin(uint16_t maximum, CProfileFile& profile, const std::function<void()>& prepare,
               const std::function<void(uint16_t)>& start);
    void Recount(CProfileFile& profile, const std::function<void(int)>& function, int argument);
    uint16_t GetMaxUnits() const { return m_uiMaxUnits; }
    uint16_t GetConfiguredUnits() const { return m_uiConfiguredUnits; }
    bool CanClose(unsigned messageId, bool& asked) const;
    // Whether an instrument operation of either kind holds the restart registration: a hold
    // beyond those that only wait on the analyst.
    static bool IsOperationHoldingRestart();
    // Logs the last entry of every system and deletes them.
    void Shutdown();
    bool IsEmpty() const;

    // What PostStartupRequest stored.
    std::function<void(int)> m_Start;
    int m_iValue = 0;

    // Empties both kinds (tests).
    static void ResetAll();

protected:
    explicit CInitStartupType(int kind) : m_iKind(kind) {}
    int OccupiedBefore(int index) const;
    void CloseProgramIfEmpty();

private:
    int m_iKind;
    std::array<std::unique_ptr<CInstrumentSystemBase>, kSlots> m_Systems;
    uint16_t m_uiMaxUnits = 0;
    uint16_t m_uiConfiguredUnits = 0;
};

class CInitStartupAnalyzer : public CInitStartupType {
public:
    static constexpr int kMenuValue = 1020;
    CInitStartupAnalyzer() : CInitStartupType(0) {}
    void RemoveSystem(CInstrumentSystemBase* system, bool closeWhenNone) override;
    const char* GetCountKey() const override { return "Units"; }
    std::string FormatUnitName(int unit) const override;
    int MenuPosition(int index) const override;
};

class CInitStartupPrepUnit : public CInitStartupType {
public:
    static constexpr int kMenuValue = 3001;
    CInitStartupPrepUnit() : CInitStartupType(1) {}
    const char* GetCountKey() const override { return "Halvicons"; }
    std::string FormatUnitName(int unit) const override;
    int MenuPosition(int index) const override { return index; }
};

// Keeps the start callback and value in the kind and posts message 1334 + kind to the main
// window, which answers with RunStartupRequest.
void PostStartupRequest(std::function<void(int)> start, int kind, int value);
void RunStartupRequest(int kind);
// The main window's close query: analyzers, then prep units; stops at the first kind that
// refuses or asked.
bool CanCloseInstrumentSystems(unsigned messageId, bool& asked);
// The main window's close, after the query allowed it.
void ShutdownInstrumentSystems();
