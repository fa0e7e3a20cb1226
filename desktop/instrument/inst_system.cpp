/*
 * Runs the instruments from start-up to shutdown. A start-up kind owns its systems in numbered
 * slots; a system owns its configuration, log, schedule of diagnostics and menu handlers. A posted
 * start-up request runs a stored function, and AddSystem takes a finished system into a slot and
 * binds its menu, which needs the configuration set beforehand. From then on busy-mark changes and
 * a timer both lead to CheckSchedule, which announces scripts that are due. Menu handlers hold the
 * system by address, so RemoveSystem takes the menu away before it destroys the system. The host
 * pointer, the window hooks and the map from configuration to kind are shared by the whole
 * process.
 */
#include "desktop/instrument/inst_system.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "desktop/core/app_paths.h"
#include "desktop/core/datetime.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/instrument/inst_log.h"
#include "desktop/instrument/physical_tcp.h"
#include "desktop/records/file_subsystem.h"
#include "linklib/tmtimer.h"

namespace {
// Not owned here. It may be null, so code that uses it tests it first and either does without the
// host or gives up.
IInstrumentHost* g_host = nullptr;

// Keyed by the address of the configuration. An entry has to go before its configuration is freed:
// a later configuration at the same address would otherwise be found with the old kind. Being a
// local static, the map is built at its first use.
std::map<const CInstConfigBase*, int>& KindMap() {
    static std::map<const CInstConfigBase*, int> map;
    return map;
}

CStr Format(unsigned id, const std::string& arg) {
    return CStr(LoadFormat(id) % CStr::FromUtf8(arg));
}

CInstrumentSystemBase::LogWindowCloser& LogWindowCloserSlot() {
    static CInstrumentSystemBase::LogWindowCloser closer;
    return closer;
}
}  // namespace

void SetInstrumentHost(IInstrumentHost* host) {
    g_host = host;
}

IInstrumentHost* GetInstrumentHost() {
    return g_host;
}

// ----- link object

bool CInstrumentComBase::AddSystem(CInstrumentSystemBase* system) {
    // The first free slot is taken. False means that no slot was free and the link does not know
    // the system.
    for (auto& slot : m_Systems) {
        if (slot == nullptr) {
            slot = system;
            return true;
        }
    }
    return false;
}

// Tells whether the link has no system left, so the loop goes on after the match to look at the
// remaining slots. With A and B attached, removing A gives false and removing B then gives true.
bool CInstrumentComBase::RemoveSystem(CInstrumentSystemBase* system) {
    bool empty = true;
    for (auto& slot : m_Systems) {
        if (slot == system) {
            slot = nullptr;
        }
        empty = empty && slot == nullptr;
    }
    return empty;
}

CInstrumentSystemBase* CInstrumentComBase::GetSystem(int slot) const {
    return slot >= 0 && slot < kSlots ? m_Systems[static_cast<size_t>(slot)] : nullptr;
}

// ----- idle notifier

CConfigIdleNotifier::CConfigIdleNotifier(CInstConfigBase* config, CInstrumentSystemBase* system)
    : CInstConfigData(config), m_pSystem(system) {}

// With the option key set, manual control is switched off for the busy time and comes back
// afterwards only if it was on before. The schedule is examined on both changes, with or without
// the option, because a script that fell due during a run was not announced then.
void CConfigIdleNotifier::OnBusyChanged(bool busy) {
    IInstrumentHost* host = GetInstrumentHost();
    if (host && host->IsOptionKeySet(CInstrumentSystemBase::kBusyGateOption) && m_pConfig) {
        if (busy) {
            m_fSavedManual = m_pConfig->GetManualControl();
            if (m_fSavedManual) {
                m_pConfig->SetManualControl(false);
            }
        } else {
            if (m_fSavedManual) {
                m_pConfig->SetManualControl(true);
            }
            m_fSavedManual = false;
        }
    }
    m_pSystem->CheckSchedule();
}

// ----- instrument system

CInstrumentSystemBase::CInstrumentSystemBase(std::shared_ptr<CInstrumentComBase> link)
    : m_pLink(std::move(link)) {
    if (m_pLink) {
        m_pLink->AddSystem(this);
    }
    IInstrumentHost* host = GetInstrumentHost();
    // Read once, so the host has to be set before the system is built. The idle notifier, in
    // contrast, asks the host for the same option at each change.
    m_fBusyGate = host && host->IsOptionKeySet(kBusyGateOption);
    m_ScheduleTimer.SetHandler(this);
    m_iStartTick = CTimeTimer::Unsafe_Now();
}

CInstrumentSystemBase::~CInstrumentSystemBase() {
    // Stopped first, so that no expiry calls CheckSchedule on a half-destroyed system.
    m_ScheduleTimer.Stop();
    // An open announcement still refers to the schedule (the once-only one is cleared as it
    // closes).
    m_Announcements.clear();
    m_pSchedule.reset();
    // The notifier holds both the configuration and this system by address, so it goes while both
    // still exist.
    m_pIdleNotifier.reset();
    if (m_pLink) {
        m_pLink->RemoveSystem(this);
        m_pLink.reset();  // the last system to leave takes the link object with it
    }
    // The controllers and the log hold the configuration by address: they go before it.
    ReleaseControllers();
    m_pScriptLog.reset();
    // The closer gets the log by reference, so it has to run before the system gives up its share
    // of it.
    if (m_pLog && LogWindowCloserSlot()) LogWindowCloserSlot()(*m_pLog);
    m_pLog.reset();
    if (m_pConfig) {
        CInitStartupType::UnmapConfig(m_pConfig.get());
    }
    m_pConfig.reset();
}

void CInstrumentSystemBase::TimeExpired() {
    CheckSchedule();
}

// Replaces the configuration and what was built on it. The old address leaves the kind map while
// it is still valid, and the notifier goes before the configuration it was registered for. A null
// configuration also drops the log, the announcements, the schedule and the problem diagnostic.
void CInstrumentSystemBase::SetConfig(std::shared_ptr<CInstConfigBase> config, int kind) {
    if (m_pConfig) {
        CInitStartupType::UnmapConfig(m_pConfig.get());
    }
    m_pIdleNotifier.reset();
    m_pConfig = std::move(config);
    if (!m_pConfig) {
        m_pLog.reset();
        m_Announcements.clear();
        m_pSchedule.reset();
        m_pProblemDiag.reset();
        return;
    }
    m_pLog = std::make_shared<CInstLog>(m_pConfig.get());
    m_pIdleNotifier = std::make_unique<CConfigIdleNotifier>(m_pConfig.get(), this);
    m_pIdleNotifier->Register();
    // OnInstrumentLost finds the owner of this system through this entry; without it the system
    // would not be removed from its slot.
    CInitStartupType::MapConfig(m_pConfig.get(), kind);
    CFileSubsystem* files = GetFileSubsystem();
    constexpr int32_t kUserDiagnostics = 4;
    if (files && files->HasDirectoryInfo(kUserDiagnostics))
        CreateDiagnosticRecords(
            files->GetDirectoryInfo(kUserDiagnostics).GetBrowseLocation().ToUtf8());
}

// ----- scheduled diagnostics

void CInstrumentSystemBase::CreateDiagnosticRecords(const std::string& userDiagFolder) {
    if (!m_pConfig) return;
    // The announcements were given the schedule by plain pointer, so they have to go before it is
    // replaced.
    m_Announcements.clear();
    m_pSchedule = std::make_unique<CScrScheduleDiagnosticData>(m_pConfig->GetScheduleFileSpec(),
                                                               userDiagFolder);
    m_pSchedule->SetInstrumentKind(m_pConfig->GetInstrumentKind());
    // With an error code the existence tests report a failure as false instead of throwing. A data
    // file that is not found is written at once from the new object's initial values.
    std::error_code ec;
    if (std::filesystem::exists(m_pSchedule->GetFile(), ec))
        m_pSchedule->Open();
    else
        m_pSchedule->Save();
    m_pSchedule->CreateFolders();
    m_pProblemDiag = std::make_unique<CProblemDiagnosticData>(m_pConfig->GetProblemDiagFileSpec());
    if (std::filesystem::exists(m_pProblemDiag->GetFile(), ec))
        m_pProblemDiag->Open();
    else
        m_pProblemDiag->Save();
    // No timer yet: the first busy-mark change of the configuration, or the first command that
    // examines the schedule, does the first check.
    m_ScheduleTimer.SetHandler(this);
}

// The day is tested first for the monthly and the weekly entry, then the time of day for whichever
// entry it is. Gives false without a schedule or when the local time cannot be had.
bool CInstrumentSystemBase::IsScheduleDue(int entry, int64_t now) const {
    if (!m_pSchedule) return false;
    const std::time_t tt = static_cast<std::time_t>(now);
    std::tm tm{};
    if (!localtime_r(&tt, &tm)) return false;
    // The day of the month is stored from 0 while tm_mday counts from 1: a stored 14 means the
    // 15th. The weekday needs no such step and is compared with tm_wday directly, where 0 is
    // Sunday.
    if (entry == CScrScheduleDiagnosticData::kMonthly &&
        tm.tm_mday != m_pSchedule->GetMonthDay() + 1)
        return false;
    if (entry == CScrScheduleDiagnosticData::kWeekly && tm.tm_wday != m_pSchedule->GetWeekDay())
        return false;
    const SScheduleEntry& e = m_pSchedule->GetEntry(entry);
    const int32_t s = CScrScheduleDiagnosticData::TimeOfDay(e.start);
    const int32_t end = CScrScheduleDiagnosticData::TimeOfDay(e.end);
    const int32_t t = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    // Both ends belong to the window. From 22:00 to 02:00, s is 79200 and end is 7200, so the
    // second test applies: 23:00 (82800) and 01:00 (3600) are due, 12:00 (43200) is not.
    if (s <= end) return s <= t && t <= end;
    return t >= s || t <= end;  // the window runs over midnight
}

// Starts at most one entry that is due, or else sets the timer for the next look. The timer is
// stopped first and started only on the last line, so after an early return it stays off until
// something else calls this method, such as a busy-mark change.
void CInstrumentSystemBase::CheckSchedule() {
    m_ScheduleTimer.Stop();
    if (!m_pSchedule) return;
    const int64_t now = CDateTime::Now();
    // Has to come before the loop, which skips entries whose run flag is set: a flag left from an
    // earlier window would keep its entry from running again.
    m_pSchedule->ClearPassedRunFlags(now);
    if (m_pSchedule->IsEmpty()) return;

    const std::time_t tt = static_cast<std::time_t>(now);
    std::tm tm{};
    localtime_r(&tt, &tm);
    const int64_t t = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    int64_t wait = -1;
    bool allPending = true;
    for (int i = 0; i < CScrScheduleDiagnosticData::kEntries; ++i) {
        if (m_pSchedule->GetScriptCount(i) == 0 || m_pSchedule->GetRunFlag(i)) continue;
        allPending = false;
        if (IsScheduleDue(i, now)) {
            RunSchedule(i);
            return;
        }
        const bool dayMatches =
            (i != CScrScheduleDiagnosticData::kMonthly ||
             tm.tm_mday == m_pSchedule->GetMonthDay() + 1) &&
            (i != CScrScheduleDiagnosticData::kWeekly || tm.tm_wday == m_pSchedule->GetWeekDay());
        const int64_t start = CScrScheduleDiagnosticData::TimeOfDay(m_pSchedule->GetEntry(i).start);
        // Seconds until this entry deserves another look: up to its start when that is still ahead
        // today, otherwise an hour. At 07:30 (27000) a start at 08:00 (28800) gives 1800. The
        // smallest value over the entries wins.
        const int64_t w = dayMatches && t < start ? start - t : 3600;
        wait = wait < 0 ? w : std::min(wait, w);
    }
    int64_t ms = -1;
    // A wait of two hours or more is cut to one hour, after which the wait is worked out afresh: 3
    // hours become 3600000 ms, while 90 minutes stay 5400000 ms. When no entry is waiting because
    // those with scripts have their run flags set, the hourly look goes on, so that passed flags
    // get cleared.
    if (wait >= 0)
        ms = wait * 1000 >= 7200000 ? 3600000 : wait * 1000;
    else if (allPending)
        ms = 3600000;
    if (ms >= 0) m_ScheduleTimer.Start(CTimeInterval(static_cast<uint32_t>(ms)));
}

void CInstrumentSystemBase::RunSchedule(int entry) {
    m_ScheduleTimer.Stop();
    if (!m_pSchedule) return;
    // No endless loop comes of this: CheckSchedule skips entries without scripts and so does not
    // come back with the same one.
    if (m_pSchedule->GetScriptCount(entry) == 0) {
        CheckSchedule();
        return;
    }
    // While busy nothing is announced: the next busy-mark change examines the schedule again.
    if (!m_pConfig || m_pConfig->IsBusy() || !m_pSchedRunner) return;
    // Marked and saved before the announcement opens. A busy-mark change while it is open examines
    // the schedule again and would otherwise announce the same entry a second time.
    m_pSchedule->SetRunFlag(entry, true);
    m_pSchedule->Save();
    // Closed announcements are freed here, when the next one is made, and not at the moment they
    // close. Until then they stay in the list, which is why the lookups below test IsClosed.
    std::erase_if(m_Announcements, [](const auto& a) { return a->IsClosed(); });
    auto announcement =
        std::make_unique<CSchedStartOrNotDlg>(m_pSchedRunner, m_pSchedule.get(), this, entry);
    // Taken before the move empties the unique pointer. The announcement opens only once the list
    // owns it, so it can already be found while Open runs.
    CSchedStartOrNotDlg* raw = announcement.get();
    m_Announcements.push_back(std::move(announcement));
    raw->Open();
}

// The file is read again before the dialog, so editing starts from what is stored. After a cancel
// it is read once more, which discards changes made in memory. The timer rests meanwhile, so it
// starts no check on a half-edited schedule, and the closing check sets it for the new times.
void CInstrumentSystemBase::OnEditSchedule() {
    if (!m_pSchedule) return;
    m_ScheduleTimer.Stop();
    m_pSchedule->Open();
    if (m_pSchedule->RunEditDialog())
        m_pSchedule->Save();
    else
        m_pSchedule->Open();
    CheckSchedule();
}

void CInstrumentSystemBase::OnProblemDiagnostic() {
    if (!m_pProblemDiag) return;
    m_pProblemDiag->Open();
    if (m_pProblemDiag->RunDialog(*this))
        m_pProblemDiag->Save();
    else
        m_pProblemDiag->Open();
}

size_t CInstrumentSystemBase::OpenAnnouncementCount() const {
    return static_cast<size_t>(std::count_if(m_Announcements.begin(), m_Announcements.end(),
                                             [](const auto& a) { return !a->IsClosed(); }));
}

// Searches from the back, so the newest announcement still open is the one returned; null when
// none is.
CSchedStartOrNotDlg* CInstrumentSystemBase::GetAnnouncement() const {
    for (auto it = m_Announcements.rbegin(); it != m_Announcements.rend(); ++it)
        if (!(*it)->IsClosed()) return it->get();
    return nullptr;
}

// A shared pointer to void can hold any controller class and still destroys it properly, since the
// deleter was fixed when the controller was first wrapped.
void CInstrumentSystemBase::AddController(std::shared_ptr<void> controller) {
    m_Controllers.push_back(std::move(controller));
}

void CInstrumentSystemBase::ReleaseControllers() {
    // Each slot is emptied before its controller goes, so that a controller that looks through
    // the list while it is destroyed does not find itself.
    for (auto& slot : m_Controllers) {
        std::shared_ptr<void> held = std::move(slot);
        held.reset();
    }
    m_Controllers.clear();
}

// Each value is read with a default and written straight back, so after the first run the settings
// hold the keys ready for editing, for example the serial number 000. The address of this computer
// is kept in the program's private profile and not among the instrument's settings. The layer is
// told last, with the values complete.
void CInstrumentSystemBase::ConfigureTcpLink(CInstConfigBase& config, CCommPhysicalTCP& layer,
                                             const std::string& defaultModel, int port) {
    const std::string model = config.ReadSetting("Model", defaultModel);
    const std::string serial = config.ReadSetting("Serial", "000", true);
    const std::string address = config.ReadSetting("TCPAddr", "0.0.0.0", true);
    config.WriteSetting("Model", model);
    config.WriteSetting("Serial", serial);
    config.WriteSetting("TCPAddr", address);
    CStr local;
    const CStr key = CStr::FromUtf8("PCIP");
    config.Profile().ReadStringIn(CProfileFile::kPrivate, key, local, 512,
                                  CStr::FromUtf8("0.0.0.0"));
    config.Profile().WriteStringIn(CProfileFile::kPrivate, key, local);
    layer.SetInstAddr(model, serial, address, port, local.ToUtf8());
}

// The previous monitor is destroyed before the new one is built, also when there is no
// configuration and null is returned. The system keeps ownership: the pointer returned is good
// only until the next call or the end of the system.
CScrLogMonitor* CInstrumentSystemBase::CreateScriptLogMonitor(CScrCommTransport* channel,
                                                              CScrLogMonitor::EntryHandler handler,
                                                              uint16_t subsetId) {
    m_pScriptLog.reset();
    if (!m_pConfig) return nullptr;
    m_pScriptLog = std::make_unique<CScrLogMonitor>(
        channel, subsetId, m_pConfig->GetSettingsFileSpec(), GetName(), m_pLog, std::move(handler));
    return m_pScriptLog.get();
}

std::string CInstrumentSystemBase::GetName() const {
    return m_pConfig ? m_pConfig->GetName() : std::string();
}

// Binds the commands at the menu base of this configuration plus a fixed offset, so two
// instruments share the code but not the command numbers. Does nothing without a host or a
// configuration. The log window command gets no update handler, as UpdateMenu has no rule for it.
void CInstrumentSystemBase::AddMenu(uint16_t unit, int position, int menuId) {
    IInstrumentHost* host = GetInstrumentHost();
    if (!host || !m_pConfig) {
        return;
    }
    const int32_t base = m_pConfig->GetMenuIdBase();
    const CStr caption(LoadFormat(kMsgMenuCaption) % static_cast<int>(unit));
    host->InsertInstrumentMenu(position, caption, menuId, base);
    // Kept for RemoveMenu, which has to unbind the very numbers bound here, even if the
    // configuration is gone or gives another base by then.
    m_iMenuBase = base;
    for (int32_t offset :
         {kCmdManualControl, kCmdRestoreCalibration, kCmdSaveCalibration, kCmdConfigure}) {
        const int32_t command = base + offset;
        host->BindUpdate(command,
                         [this, command](SInstMenuState& state) { UpdateMenu(command, state); });
    }
    host->BindCommand(base + kCmdManualControl, [this]() { ToggleManualControl(); });
    host->BindCommand(base + kCmdSaveCalibration, [this]() { OnSaveCalibration(); });
    host->BindCommand(base + kCmdRestoreCalibration, [this]() { OnRestoreCalibration(); });
    host->BindCommand(base + kCmdConfigure, [this]() {
        if (m_pConfig) m_pConfig->Configure();
    });
    host->BindCommand(base + kCmdLogWindow, [this]() { OpenLogWindow(); });
}

namespace {
CInstrumentSystemBase::LogWindowOpener& LogWindowSlot() {
    static CInstrumentSystemBase::LogWindowOpener opener;
    return opener;
}
}  // namespace

void CInstrumentSystemBase::SetLogWindowCloser(LogWindowCloser closer) {
    LogWindowCloserSlot() = std::move(closer);
}

void CInstrumentSystemBase::SetLogWindowOpener(LogWindowOpener opener) {
    LogWindowSlot() = std::move(opener);
}

void CInstrumentSystemBase::OpenLogWindow() {
    if (LogWindowSlot() && m_pLog) LogWindowSlot()(*this);
}

namespace {
// One table for the whole process: a handler is registered once per offset and is told at the call
// which system it is for and of what instrument kind.
std::map<int32_t, CInstrumentSystemBase::ServiceCommand>& ServiceCommands() {
    static std::map<int32_t, CInstrumentSystemBase::ServiceCommand> commands;
    return commands;
}
CInstrumentSystemBase::WindowControllerMaker& WindowMakerSlot() {
    static CInstrumentSystemBase::WindowControllerMaker maker;
    return maker;
}
// Binding and unbinding both walk this list, so a command added here is also taken away again.
constexpr int32_t kServiceOffsets[] = {
    CInstrumentSystemBase::kCmdServiceEdit,       CInstrumentSystemBase::kCmdServiceReport,
    CInstrumentSystemBase::kCmdServiceExport,     CInstrumentSystemBase::kCmdServiceList,
    CInstrumentSystemBase::kCmdDiagnosticReports, CInstrumentSystemBase::kCmdEditSchedule,
    CInstrumentSystemBase::kCmdProblemDiagnostic};
// A range test: the offsets from edit to list have to stay together, with no other command
// numbered between them.
bool IsServiceFileCommand(int32_t offset) {
    return offset >= CInstrumentSystemBase::kCmdServiceEdit &&
           offset <= CInstrumentSystemBase::kCmdServiceList;
}
}  // namespace

// An empty function removes the command, so the table gains no empty entries here.
void CInstrumentSystemBase::SetServiceCommand(int32_t offset, ServiceCommand command) {
    if (command)
        ServiceCommands()[offset] = std::move(command);
    else
        ServiceCommands().erase(offset);
}

// Safe to repeat: once bound, further calls return at once. The base is kept apart from the one of
// the main menu, so either set can be unbound without the other.
void CInstrumentSystemBase::RegisterServiceMenu() {
    IInstrumentHost* host = GetInstrumentHost();
    if (m_fServiceMenuBound || !host || !m_pConfig) return;
    const int32_t base = m_pConfig->GetMenuIdBase();
    for (int32_t offset : kServiceOffsets) {
        host->BindCommand(base + offset, [this, offset]() {
            if (offset == kCmdEditSchedule) {
                OnEditSchedule();
                return;
            }
            if (offset == kCmdProblemDiagnostic) {
                OnProblemDiagnostic();
                return;
            }
            if (offset == kCmdDiagnosticReports) {
                OpenDiagnosticReports();
                return;
            }
            // Looked up when the command is chosen, not when it is bound. A handler set or removed
            // later therefore takes effect without binding the menu again.
            auto it = ServiceCommands().find(offset);
            if (it != ServiceCommands().end() && it->second && m_pConfig)
                it->second(*this, m_pConfig->GetInstrumentKind());
        });
        if (IsServiceFileCommand(offset)) {
            const int32_t command = base + offset;
            host->BindUpdate(
                command, [this, command](SInstMenuState& state) { UpdateMenu(command, state); });
        }
    }
    m_iServiceBase = base;
    m_fServiceMenuBound = true;
}

void CInstrumentSystemBase::UnregisterServiceMenu() {
    if (!m_fServiceMenuBound) return;
    if (IInstrumentHost* host = GetInstrumentHost())
        for (int32_t offset : kServiceOffsets) host->UnbindCommand(m_iServiceBase + offset);
    m_fServiceMenuBound = false;
    m_iServiceBase = -1;
}

// The order matters: CreateWindowControllers pairs these by index with its views, the instrument
// window first, then the status window, then the log window.
const std::array<CInstrumentSystemBase::SWindowDescriptor, 3>&
CInstrumentSystemBase::WindowDescriptors() {
    static const std::array<SWindowDescriptor, 3> descriptors = {{
        {kCmdInstrumentWindow, true, "InstrumentWindow", 2569, 2013, 2570},
        {kCmdStatusWindow, true, "StatusWindow", 2571, 2014, 2572},
        {kCmdLogWindow, false, "LogWindow", 2230, 2010, 2265},
    }};
    return descriptors;
}

void CInstrumentSystemBase::SetWindowControllerMaker(WindowControllerMaker maker) {
    WindowMakerSlot() = std::move(maker);
}

int CInstrumentSystemBase::CreateWindowControllers(const std::shared_ptr<void>& instrumentViews,
                                                   const std::shared_ptr<void>& statusViews) {
    if (!WindowMakerSlot()) return 0;
    int made = 0;
    // Needs one element per descriptor, in the same order. The log window has no views, hence the
    // null.
    const std::shared_ptr<void> views[] = {instrumentViews, statusViews, nullptr};
    for (size_t i = 0; i < WindowDescriptors().size(); ++i) {
        std::shared_ptr<void> controller =
            WindowMakerSlot()(*this, WindowDescriptors()[i], views[i]);
        // The maker may decline a window by giving null; that one is neither stored nor counted.
        if (!controller) continue;
        AddController(std::move(controller));
        ++made;
    }
    return made;
}

std::shared_ptr<void> CInstrumentSystemBase::CreateSimpleController(
    const SWindowDescriptor& descriptor, const std::shared_ptr<void>& views) {
    if (!WindowMakerSlot()) return nullptr;
    std::shared_ptr<void> controller = WindowMakerSlot()(*this, descriptor, views);
    if (controller) AddController(controller);
    return controller;
}

void CInstrumentSystemBase::OpenDiagnosticReports() {
    auto it = ServiceCommands().find(kCmdDiagnosticReports);
    if (it != ServiceCommands().end() && it->second && m_pConfig)
        it->second(*this, m_pConfig->GetInstrumentKind());
}

// Unbinds what AddMenu and RegisterServiceMenu bound, then deletes the menu at the position given,
// which has to be its current one. Resetting the base to -1 keeps a repeated call from unbinding
// the numbers again.
void CInstrumentSystemBase::RemoveMenu(int position) {
    IInstrumentHost* host = GetInstrumentHost();
    if (!host) {
        return;
    }
    UnregisterServiceMenu();
    if (m_iMenuBase >= 0) {
        for (int32_t offset : {kCmdManualControl, kCmdRestoreCalibration, kCmdSaveCalibration,
                               kCmdConfigure, kCmdLogWindow}) {
            host->UnbindCommand(m_iMenuBase + offset);
        }
        m_iMenuBase = -1;
    }
    host->DeleteInstrumentMenu(position);
}

void CInstrumentSystemBase::UpdateMenu(int32_t command, SInstMenuState& state) {
    if (!m_pConfig) {
        return;
    }
    IInstrumentHost* host = GetInstrumentHost();
    const int32_t offset = command - m_pConfig->GetMenuIdBase();
    // Working the analyzer's valves by hand and changing its configuration or calibration take
    // full rights, as the calibrations do: a restricted user runs analyses only.
    const bool rights = !host || host->HasFullUserRights();
    // Being busy matters here only under the busy gate: then the item is grey and unchecked during
    // a run. Without the gate it stays available. The calibration items below are grey while busy
    // in either case.
    if (offset == kCmdManualControl) {
        const bool busy = m_fBusyGate && m_pConfig->IsBusy();
        state.enabled = !busy && rights;
        state.checked = !busy && m_pConfig->GetManualControl();
    } else if (offset == kCmdRestoreCalibration || offset == kCmdSaveCalibration) {
        state.enabled = !m_pConfig->IsBusy() && rights;
    } else if (offset == kCmdConfigure) {
        state.enabled = rights;
    } else if (m_fServiceMenuBound && IsServiceFileCommand(offset)) {
        // Stricter than the other items: without a host these are disabled, whereas the rights
        // above count as given. Service mode is needed besides full rights.
        state.enabled = host && host->IsServiceMode() && host->HasFullUserRights();
    }
}

void CInstrumentSystemBase::ToggleManualControl() {
    if (!m_pConfig) {
        return;
    }
    // The old state is read before the change, because the instrument window is asked for only
    // when manual control has just been switched on. The request is posted as a command, so this
    // handler does not open the window itself.
    const bool wasOn = m_pConfig->GetManualControl();
    m_pConfig->SetManualControl(!wasOn);
    if (!wasOn) {
        if (IInstrumentHost* host = GetInstrumentHost()) {
            host->PostCommand(m_pConfig->GetMenuIdBase() + kCmdInstrumentWindow);
        }
    }
}

std::string CInstrumentSystemBase::GetTodayText() {
    const std::time_t now = static_cast<std::time_t>(CDateTime::Now());
    std::tm tm{};
    localtime_r(&now, &tm);
    // Room for any int the fields can hold, so the date is never cut short.
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday);
    return text;
}

std::string CInstrumentSystemBase::CalibrationFilter(const std::string& backupName) {
    // The type is shown by its caption; its patterns only choose the files listed.
    std::string patterns = "*.CAL";
    // The backup has no CAL extension, so it needs a pattern of its own to be listed. For serial
    // number 123 the patterns become "*.CAL 123LAST".
    if (!backupName.empty()) patterns += " " + backupName;
    return CStr::CStrFromResource(kMsgCalibrationFiles).ToUtf8() + " (" + patterns + ")";
}

void CInstrumentSystemBase::OnSaveCalibration() {
    IInstrumentHost* host = GetInstrumentHost();
    if (!m_pConfig || !host) {
        return;
    }
    const std::string folder = m_pConfig->GetHardwareDir();
    const std::string proposed =
        folder + "/" + m_pConfig->GetSerialNumber() + "-" + GetTodayText() + ".CAL";
    std::string file = host->ChooseFile(2, kMsgCalibrationTitle, folder,
                                        CalibrationFilter(std::string()), proposed);
    if (file.empty()) {
        return;
    }
    // A name typed without an extension takes the type the dialog offers, so that Restore
    // Calibration lists the file.
    const size_t slash = file.find_last_of('/');
    // The search starts behind the last slash, so a dot in a folder name does not count as an
    // extension: "/data/v1.2/mine" becomes "/data/v1.2/mine.CAL", while "/data/mine.bak" stays as
    // typed.
    if (file.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) {
        file += ".CAL";
    }
    SaveCalibration(file);
    WriteInfoFile();
}

void CInstrumentSystemBase::OnRestoreCalibration() {
    IInstrumentHost* host = GetInstrumentHost();
    if (!m_pConfig || !host) {
        return;
    }
    const std::string folder = m_pConfig->GetHardwareDir();
    // The list offers the backup that the last restore made beside the saved calibrations.
    const std::string backupName = m_pConfig->GetSerialNumber() + "LAST";
    const std::string file =
        host->ChooseFile(1, kMsgCalibrationTitle, folder, CalibrationFilter(backupName), "");
    // The question is put only once a file has been chosen. Cancelling either step leaves the
    // calibration and the backup as they were.
    if (file.empty() || !ConfirmRestoreCalibration()) {
        return;
    }
    // The calibration in use is kept first, as the question promises: also when the backup
    // itself is restored, the two calibrations change places.
    RestoreCalibration(file, folder + "/" + backupName);
}

void CInstrumentSystemBase::RestoreCalibration(const std::string& file, const std::string& backup) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Compares the files themselves, not the spelling of their paths. When the backup does not
    // exist yet the result is false, and the plain order applies: the calibration in use goes to
    // the backup, then the chosen file is loaded.
    if (!fs::equivalent(file, backup, ec)) {
        SaveCalibration(backup);
        LoadCalibration(file);
        return;
    }
    // The backup itself is restored: its calibration is set aside before the one in use replaces
    // it, so that the two change places.
    const std::string aside = backup + ".restoring";
    // Without this copy, saving to the backup would overwrite the very calibration about to be
    // loaded. If the copy fails, the method ends before anything has been changed.
    if (!fs::copy_file(file, aside, fs::copy_options::overwrite_existing, ec)) return;
    SaveCalibration(backup);
    LoadCalibration(aside);
    fs::remove(aside, ec);
}

// Without a host nobody can be asked, and that counts as a no.
bool CInstrumentSystemBase::ConfirmRestoreCalibration() {
    IInstrumentHost* host = GetInstrumentHost();
    return host && host->AskYesNo(kMsgRestoreQuestion);
}

bool CInstrumentSystemBase::WriteInfoFile() {
    if (!m_pConfig) {
        return false;
    }
    // The text opens with a byte order mark. As the loop below writes the low byte of each unit
    // first, the file begins with FF FE, which marks it as little-endian UTF-16.
    std::u16string text(1, u'\xFEFF');
    auto line = [&text](const CStr& s) {
        text += s.Text();
        text += u"\r\n";
    };
    CDateTime now;
    line(CStr::CStrFromResource(2599));
    line(CStr(CStr::CStrFromResource(2600).Text() + GetProgramName().Text()));
    line(CStr(CStr::CStrFromResource(2601).Text() +
              CStr::FromUtf8(m_pConfig->GetSerialNumber()).Text()));
    line(CStr(CStr::CStrFromResource(2602).Text() + now.GetDateTimeText().Text()));
    line(CStr());
    line(CStr(std::u16string(80, u'-')));
    WriteCalibrationSummary(text);
    // Binary mode keeps the bytes as they are put, including the line ends already added above. An
    // earlier info file is replaced.
    std::ofstream out(m_pConfig->GetInfoFileSpec(), std::ios::binary | std::ios::trunc);
    for (char16_t c : text) {
        out.put(static_cast<char>(c & 0xFF));
        out.put(static_cast<char>(c >> 8));
    }
    // Flushed before the test, so that an error in writing the buffered rest is noticed too. A
    // file that could not be opened also ends up here, since its stream stays in the failed state.
    out.flush();
    if (!out.good()) {
        CLogMessage().ShowWarningId(kMsgInfoWriteFailed);
        return false;
    }
    return true;
}

void CInstrumentSystemBase::OnInstrumentLost(bool closeWhenNone, bool notify) {
    // One flag for all systems: while one is being removed, a further call, for this or another
    // system, returns at once.
    static bool running = false;
    if (running) {
        return;
    }
    running = true;
    if (notify) {
        const CStr text = Format(kMsgLost, GetName());
        if (IInstrumentHost* host = GetInstrumentHost()) {
            host->PostNote(text);
        } else {
            CLogMessage().PostNote(text);
        }
        // Logged before the removal, as the log belongs to the system about to be deleted.
        if (m_pLog) {
            m_pLog->LogMessageEvent(CDateTime(), text);
        }
    }
    CInitStartupType* kind = CInitStartupType::ForSystem(m_pConfig.get());
    // Null when the system has no mapped configuration; it then stays where it is. After the
    // removal no member may be touched, and the line that follows uses only the static flag.
    if (kind) {
        kind->RemoveSystem(this, closeWhenNone);  // deletes this object
    }
    running = false;
}

// ----- start-up kinds

CInitStartupType& CInitStartupType::Get(int kind) {
    static CInitStartupAnalyzer analyzers;
    static CInitStartupPrepUnit prepUnits;
    if (kind == 1) {
        return prepUnits;
    }
    return analyzers;
}

CInitStartupType* CInitStartupType::ForSystem(const CInstConfigBase* config) {
    auto it = KindMap().find(config);
    return it == KindMap().end() ? nullptr : &Get(it->second);
}

void CInitStartupType::MapConfig(const CInstConfigBase* config, int kind) {
    KindMap()[config] = kind;
}

void CInitStartupType::UnmapConfig(const CInstConfigBase* config) {
    KindMap().erase(config);
}

CInitStartupType::~CInitStartupType() = default;

CInstrumentSystemBase* CInitStartupType::GetSystem(int index) const {
    return index >= 0 && index < kSlots ? m_Systems[static_cast<size_t>(index)].get() : nullptr;
}

// Each comparison adds 0 or 1. With slots 0 and 2 filled, index 2 gives 1: menus stand without
// gaps even where slots are empty.
int CInitStartupType::OccupiedBefore(int index) const {
    int n = 0;
    for (int i = 0; i < index && i < kSlots; ++i) {
        n += m_Systems[static_cast<size_t>(i)] != nullptr;
    }
    return n;
}

bool CInitStartupType::IsEmpty() const {
    return std::all_of(m_Systems.begin(), m_Systems.end(), [](const auto& s) { return !s; });
}

// Begin has to set the maximum first, since an index at or above it is refused. A refused system
// is destroyed with the parameter, because ownership was passed in. Unit numbers count from 1, so
// index 0 becomes unit 1.
void CInitStartupType::AddSystem(int index, std::unique_ptr<CInstrumentSystemBase> system,
                                 int value) {
    IInstrumentHost* host = GetInstrumentHost();
    if (index >= 0 && index < m_uiMaxUnits && index < kSlots && system) {
        CInstrumentSystemBase* raw = system.get();
        m_Systems[static_cast<size_t>(index)] = std::move(system);
        raw->AddMenu(static_cast<uint16_t>(index + 1), MenuPosition(index), index + value);
    }
    if (host) {
        host->RedrawMenuBar();
    }
}

void CInitStartupType::RemoveSystem(CInstrumentSystemBase* system, bool) {
    std::unique_ptr<CInstrumentSystemBase> owned;
    // At least the first slot is searched, even when the maximum is still 0.
    for (int i = 0; i < kSlots && i < std::max<int>(m_uiMaxUnits, 1); ++i) {
        auto& slot = m_Systems[static_cast<size_t>(i)];
        if (slot && slot.get() == system) {
            slot->RemoveMenu(MenuPosition(i));
            // Moved out so that the slot is already empty when the destructor runs after the loop:
            // a lookup made during it no longer finds the dying system. The menu went first,
            // because its handlers hold the system's address.
            owned = std::move(slot);
        }
    }
    owned.reset();
    if (IInstrumentHost* host = GetInstrumentHost()) {
        host->RedrawMenuBar();
    }
}

void CInitStartupType::CloseProgramIfEmpty() {
    IInstrumentHost* host = GetInstrumentHost();
    // Looks at the slots of this kind only; systems of the other kind do not keep the program
    // open.
    if (IsEmpty() && host && host->HasMainWindow()) {
        host->CloseMainWindow(kCloseReasonLastAnalyzer);
    }
}

// The maximum is set before the count that it limits. Preparation runs even with no unit
// configured, but the run-once hold is taken and the start function called only from one unit up,
// and only for unit 1.
void CInitStartupType::Begin(uint16_t maximum, CProfileFile& profile,
                             const std::function<void()>& prepare,
                             const std::function<void(uint16_t)>& start) {
    m_uiMaxUnits = maximum;
    Recount(profile, {}, 0);
    if (prepare) {
        prepare();
    }
    if (m_uiConfiguredUnits >= 1) {
        AcquireRunOnce();
        if (start) {
            start(1);
        }
    }
}

void CInitStartupType::Recount(CProfileFile& profile, const std::function<void(int)>& function,
                               int argument) {
    int32_t units = 0;
    profile.ReadIntIn(CProfileFile::kPrivate, CStr::FromUtf8(GetCountKey()), units, 0);
    // With a maximum of 4, a stored 3 stays 3 and a stored -1 turns into 65535, which is then
    // limited to 4. A missing key gives 0.
    const auto count = static_cast<uint16_t>(units);  // taken as an unsigned 16-bit number
    m_uiConfiguredUnits = std::min(count, m_uiMaxUnits);
    if (function) {
        function(argument);
    }
}

// An empty kind may close without a question, as may one with no operation holding the restart.
// Otherwise asked is set, which tells the caller that the result is the user's answer; without a
// host it is a no. Message number 0 selects the standard question.
bool CInitStartupType::CanClose(unsigned messageId, bool& asked) const {
    if (IsEmpty()) {
        return true;
    }
    if (IsOperationHoldingRestart()) {
        asked = true;
        IInstrumentHost* host = GetInstrumentHost();
        return host && host->AskYesNo(messageId != 0 ? messageId : kMsgCloseQuestion);
    }
    return true;
}

// Holds that are merely waiting do not count as work in progress. They are summed over both kinds,
// as the total of holds is not split by kind: 2 holds with 1 waiting give true, 1 hold that is
// waiting gives false.
bool CInitStartupType::IsOperationHoldingRestart() {
    int32_t waiting = 0;
    for (int kind : {0, 1})
        for (const auto& slot : Get(kind).m_Systems)
            if (slot) waiting += slot->CountWaitingRestartHolds();
    return GetRunOnceHolds() > waiting;
}

void CInitStartupType::Shutdown() {
    for (auto& slot : m_Systems) {
        if (!slot) {
            continue;
        }
        if (auto log = slot->GetLog()) {
            // Written while the system still exists, since both its name and its log come from it.
            log->LogMessageEvent(CDateTime(), Format(kMsgShutdownEntry, slot->GetName()));
        }
        slot.reset();
    }
}

// Returns both kinds to their initial state without writing shutdown entries. The systems go
// before the map is cleared, as their destructors still take their own entries out of it.
void CInitStartupType::ResetAll() {
    for (int kind : {0, 1}) {
        CInitStartupType& k = Get(kind);
        for (auto& slot : k.m_Systems) {
            slot.reset();
        }
        k.m_Start = nullptr;
        k.m_iValue = 0;
        k.m_uiMaxUnits = 0;
        k.m_uiConfiguredUnits = 0;
    }
    KindMap().clear();
}

void CInitStartupAnalyzer::RemoveSystem(CInstrumentSystemBase* system, bool closeWhenNone) {
    // The system is deleted by this call, so the pointer must not be used afterwards. The test for
    // an empty kind makes sense only now that the slot is free.
    CInitStartupType::RemoveSystem(system, closeWhenNone);
    if (closeWhenNone) {
        CloseProgramIfEmpty();
    }
}

std::string CInitStartupAnalyzer::FormatUnitName(int unit) const {
    return "Unit " + std::to_string(unit);
}

int CInitStartupAnalyzer::MenuPosition(int index) const {
    IInstrumentHost* host = GetInstrumentHost();
    // With one analyzer in front and a maximized child window, index 1 gives 1 + 1 + 1 = 3. The
    // position depends on the current state, so it is worked out anew for each insertion and
    // removal.
    return 1 + OccupiedBefore(index) + (host && host->IsActiveChildMaximized() ? 1 : 0);
}

std::string CInitStartupPrepUnit::FormatUnitName(int unit) const {
    return "Halvicon " + std::to_string(unit);
}

// The function and its value are stored before the message is posted, because the handling of the
// message reads them. Each kind has its own message number, 1334 or 1335, and room for one
// request: a second one replaces the first.
void PostStartupRequest(std::function<void(int)> start, int kind, int value) {
    CInitStartupType& type = CInitStartupType::Get(kind);
    type.m_Start = std::move(start);
    type.m_iValue = value;
    if (IInstrumentHost* host = GetInstrumentHost()) {
        host->PostMainMessage(static_cast<unsigned>(1334 + kind));
    }
}

void RunStartupRequest(int kind) {
    CInitStartupType& type = CInitStartupType::Get(kind);
    // The function stays stored after the call, until another request replaces it or ResetAll
    // drops it.
    if (type.m_Start) {
        type.m_Start(kind);
    }
}

bool CanCloseInstrumentSystems(unsigned messageId, bool& asked) {
    asked = false;
    for (int kind : {0, 1}) {
        const bool may = CInitStartupType::Get(kind).CanClose(messageId, asked);
        // Stops at the first refusal or question, so the user is asked at most once. That answer
        // serves for both kinds, as the test for running operations already covers both.
        if (!may || asked) {
            return may;
        }
    }
    return true;
}

void ShutdownInstrumentSystems() {
    CInitStartupType::Get(0).Shutdown();
    CInitStartupType::Get(1).Shutdown();
}
