/*
 * Keeps one program-wide controller for the degas units, tying their entries in the settings file
 * to menus and to running systems. Starting is asynchronous: StartUnit creates an initialisation
 * object and parks it in m_Starting, and its hooks lead to Finished, which hands the system over
 * or discards it from the event loop. A sequence then goes on to the next unit, while a single
 * start ends there. Unit numbers count from 1, but slots, system indexes and the member arrays
 * count from 0. Work posted to the loop is tied to m_pAlive, so it lapses once the controller is
 * destroyed.
 */
#include "desktop/prep/halvicon/hlv_chain.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/core/str.h"
#include "desktop/instrument/app_image.h"
#include "desktop/instrument/inst_system.h"
#include "desktop/instrument/installed_ini.h"
#include "desktop/prep/halvicon/hlv_chain_config.h"
#include "desktop/prep/halvicon/hlv_unit.h"
#include "desktop/prep/halvicon/hlv_views.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"

namespace {

// The function-local static owns the only chain; Create fills it and Release empties it. It stays
// null while the constructor runs, so code reached from there gets null from Get.
std::unique_ptr<CHalviconChain>& Instance() {
    static std::unique_ptr<CHalviconChain> chain;
    return chain;
}

QString ChainText(unsigned id) {
    return CStr(LoadFormat(id)).ToQString();
}

// Strips spaces, tabs and line ends from both ends only: " 12 34\r\n" becomes "12 34". Text of
// nothing but such characters gives an empty string, which AddUnit refuses.
std::string ChainTrimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// Runs `f` from the event loop unless the chain went meanwhile.
template <class F>
void Later(const std::shared_ptr<bool>& alive, F f) {
    // The timer holds just a weak reference. m_pAlive is the only strong one, so once the
    // destructor resets it, lock() fails and f, which may have captured the chain's pointer, is
    // not run.
    std::weak_ptr<bool> guard = alive;
    QTimer::singleShot(0, [guard, f] {
        if (guard.lock()) f();
    });
}

}  // namespace

// When a chain already exists it is returned as it is and `host` is ignored; new host values take
// effect only after Release.
CHalviconChain* CHalviconChain::Create(const SHalviconHost& host) {
    if (!Instance()) Instance().reset(new CHalviconChain(host));
    return Instance().get();
}

CHalviconChain* CHalviconChain::Get() {
    return Instance().get();
}

// unique_ptr::reset clears the stored pointer before it deletes the object, so Get already returns
// null while the destructor runs. Code called from there must not count on finding the chain.
void CHalviconChain::Release() {
    Instance().reset();
}

// False as well when there is no file subsystem or no default document, which leaves the popup as
// the normal layout.
bool CHalviconChain::UsesTopLevelMenus() {
    CFileSubsystem* files = GetFileSubsystem();
    const CCoordSubset* defaults = files ? files->GetDefaultDocument(0) : nullptr;
    return defaults && defaults->GetOptionFlags().IsEnabled(kOptTopLevelMenus);
}

CHalviconChain::CHalviconChain(const SHalviconHost& host) : m_Host(host) {
    if (m_Host.menuBar && !m_Host.topLevelMenus) {
        m_pPopup = new QMenu(ChainText(kMsgPopup), m_Host.menuBar);
        m_pPopup->setObjectName(QStringLiteral("HalviconPopup"));
        const QList<QAction*> actions = m_Host.menuBar->actions();
        // The popup goes in front of the second entry of the bar. With fewer than two entries
        // `before` is null, and Qt then appends it.
        QAction* before = actions.size() > 1 ? actions.at(1) : nullptr;
        m_Host.menuBar->insertMenu(before, m_pPopup);
        m_pAdd = m_pPopup->addAction(ChainText(kMsgAdd));
        m_pAdd->setObjectName(QStringLiteral("HalviconAdd"));
        m_pRemove = m_pPopup->addAction(ChainText(kMsgRemove));
        m_pRemove->setObjectName(QStringLiteral("HalviconRemove"));
        QObject::connect(m_pAdd, &QAction::triggered, [this] { OnAdd(); });
        QObject::connect(m_pRemove, &QAction::triggered, [this] { OnRemove(); });
        QObject::connect(m_pPopup, &QMenu::aboutToShow, [this] { UpdateAddRemove(); });
    }
    // The count must be known before UpdateAddRemove, which compares it with the limit and with
    // zero to enable the two commands.
    Renumber(true);
    UpdateAddRemove();
    RegisterServiceTestFamily();
    // The units start once the main window's loop runs, after the analyzers' start.
    CInitStartupType& kind = CInitStartupType::Get(1);
    // The start function looks the chain up through Get instead of capturing it, so a call after
    // Release does nothing. The request itself is posted because Create has not yet stored the
    // chain at this point.
    kind.m_Start = [](int) {
        if (CHalviconChain* chain = Get()) chain->StartHalvicons();
    };
    kind.m_iValue = CInitStartupPrepUnit::kMenuValue;
    Later(m_pAlive, [] { RunStartupRequest(1); });
}

// Static, so it works without a chain. Repeating the call does not add a second filter: the filter
// list is searched for the same number and text first and left unchanged when they are found.
void CHalviconChain::RegisterServiceTestFamily() {
    CFileManager* manager = GetProgramFileManager();
    if (!manager) return;
    // The unit's service-test files carry this family name: the file manager opens them and
    // the file lists show them.
    manager->AddFamilyName(kServiceTestSubset, CStr(kFamilyName));
    manager->OpenDefaultFile(kDefaultDocumentSubset);
    SFileAttrFilterList filters = manager->GetFamilyFilters();
    for (const SFileAttrFilter& f : filters)
        if (f.m_number == 0 && f.m_text == CStr(kFamilyName)) return;
    filters.push_back(SFileAttrFilter(0, kFamilyName, 3));
    manager->SetFamilyFilters(filters);
}

CHalviconChain::~CHalviconChain() {
    // This comes first so that posted calls, such as the second half of Finished, can no longer
    // run against a chain that is being taken down.
    m_pAlive.reset();
    CInitStartupType& kind = CInitStartupType::Get(1);
    kind.m_Start = nullptr;
    // Units still being brought up go with their systems.
    for (auto& init : m_Starting) {
        if (init) init->TakeSystem().reset();
        init.reset();
    }
    for (int i = 0; i < CInitStartupType::kSlots; ++i)
        if (CInstrumentSystemBase* system = kind.GetSystem(i)) kind.RemoveSystem(system, false);
    // The QPointers are null for widgets already gone, and deleting null does nothing. The unit
    // menus need their own delete because QMenu::insertMenu does not take ownership, so deleting
    // the popup would not remove them.
    delete m_pAddDialog.data();
    delete m_pRemoveDialog.data();
    for (auto& menu : m_UnitMenus) delete menu.data();
    delete m_pPopup.data();
    ReleaseDemoUnits();
}

// Refreshes the cached m_iUnitCount that UpdateAddRemove relies on and returns it; without
// settings the count is 0.
int CHalviconChain::Renumber(bool compact) {
    if (!m_Host.settings) return m_iUnitCount = 0;
    m_iUnitCount = RenumberHalvicons(*m_Host.settings, compact);
    return m_iUnitCount;
}

std::vector<int> CHalviconChain::GetConfiguredSlots() const {
    return m_Host.settings ? GetConfiguredHalviconSlots(*m_Host.settings) : std::vector<int>();
}

std::string CHalviconChain::FreeAddress() const {
    // The lowest address .2 to .253 on the PC's /24 network that no unit of this program uses.
    CStr pc;
    m_Host.settings->ReadStringIn(CProfileFile::kPrivate, CStr(u"PCIP"), pc, 64, CStr());
    const std::string text = ChainTrimmed(pc.ToUtf8());
    unsigned a = 0, b = 0, c = 0, d = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 ||
        b > 255 || c > 255 || d > 255 || a == 0)
        return {};
    std::vector<std::string> used{text};
    // Collects the addresses under both section names, "Unit 1" and "Halvicon 1" and so on. A
    // section without an address contributes an empty string, which can never equal a candidate.
    const auto collect = [&used](const CProfileFile& profile) {
        for (const char* section : {"Unit %d", "Halvicon %d"}) {
            for (int n = 1; n <= kHalviconSections; ++n) {
                char name[32];
                std::snprintf(name, sizeof name, section, n);
                CStr value;
                profile.ReadString(CStr::FromUtf8(name), CStr(u"TCPAddr"), value, 64, CStr());
                used.push_back(ChainTrimmed(value.ToUtf8()));
            }
        }
    };
    collect(*m_Host.settings);
    // The other installations' computer address and units are taken too.
    for (const std::string& file : InstallationFiles()) {
        if (file == m_Host.settings->GetPath().ToUtf8()) continue;
        const CProfileFile other(CStr::FromUtf8(file));
        CStr otherPc;
        other.ReadStringIn(CProfileFile::kPrivate, CStr(u"PCIP"), otherPc, 64, CStr());
        used.push_back(ChainTrimmed(otherPc.ToUtf8()));
        collect(other);
    }
    for (unsigned i = 2; i <= 253; ++i) {
        std::string candidate = std::to_string(a) + "." + std::to_string(b) + "." +
                                std::to_string(c) + "." + std::to_string(i);
        if (std::find(used.begin(), used.end(), candidate) == used.end()) return candidate;
    }
    return {};
}

// A blank serial is refused without a warning; the other refusals, apart from missing settings,
// show one. True means that the unit was entered and its start requested, not that it connected:
// Finished deals with that later.
bool CHalviconChain::AddUnit(const std::string& serialText) {
    if (!m_Host.settings) return false;
    const std::string serial = ChainTrimmed(serialText);
    if (serial.empty()) return false;
    const SAddHalviconResult result = AddHalviconUnit(*m_Host.settings, serial, FreeAddress(),
                                                      CInitStartupType::Get(1).GetMaxUnits());
    switch (result.error) {
        case SAddHalviconResult::kNone:
            break;
        case SAddHalviconResult::kNoAddress: {
            CStr pc;
            m_Host.settings->ReadStringIn(CProfileFile::kPrivate, CStr(u"PCIP"), pc, 64, CStr());
            // The computer's address, when it has one, in brackets.
            const CStr where = pc.IsEmpty() ? CStr() : CStr(u" (") + pc + CStr(u")");
            CLogMessage().ShowWarning(CStr(LoadFormat(kMsgNoAddress) % where));
            return false;
        }
        case SAddHalviconResult::kNoFreeSlot:
            CLogMessage().ShowWarning(CStr(LoadFormat(kMsgNoFreeSlot) % CStr::FromUtf8(serial)));
            return false;
        case SAddHalviconResult::kNotWritten:
            CLogMessage().ShowWarning(CStr(LoadFormat(kMsgNoFreeSlot) % CStr::FromUtf8(serial)));
            return false;
    }
    // The count is refreshed before the start because StartUnit calls UpdateAddRemove, which reads
    // it.
    m_iUnitCount = RenumberHalvicons(*m_Host.settings, false);
    StartHalvicon(result.unit);
    WriteRegistryValue();
    return true;
}

std::string CHalviconChain::RegistryFile() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const QString base = xdg != nullptr && *xdg != '\0' ? QString::fromLocal8Bit(xdg)
                                                        : QDir::homePath() + "/.config";
    return (base + "/Quorvane/registry.ini").toStdString();
}

void CHalviconChain::WriteRegistryValue() const {
    // The key's unnamed value; a folder that cannot be made leaves the unit added all the same.
    const std::string file = RegistryFile();
    if (!QDir().mkpath(QFileInfo(QString::fromStdString(file)).absolutePath())) return;
    CProfileFile registry(CStr::FromUtf8(file));
    registry.WriteString(CStr::FromUtf8(kRegistryKey), CStr(u"Default"), GetProgramFilePath());
}

// `add` skips empty names, files that do not exist and names already listed, so the order of the
// calls decides the order of the result. Duplicates are found by comparing the text of the paths.
std::vector<std::string> CHalviconChain::InstallationFiles() const {
    std::vector<std::string> files;
    const auto add = [&files](const std::string& file) {
        if (!file.empty() && QFileInfo::exists(QString::fromStdString(file)) &&
            std::find(files.begin(), files.end(), file) == files.end())
            files.push_back(file);
    };
    if (m_Host.settings) add(m_Host.settings->GetPath().ToUtf8());
    for (const std::string& file : FindInstalledIniFiles().files) add(file);
    const std::string registry = RegistryFile();
    if (QFileInfo::exists(QString::fromStdString(registry))) {
        const CProfileFile profile(CStr::FromUtf8(registry));
        CStr program;
        profile.ReadString(CStr::FromUtf8(kRegistryKey), CStr(u"Default"), program, 260, CStr());
        if (!program.IsEmpty()) {
            // The settings file is expected beside the program under its base name, and both
            // spellings of the extension are tried since file names may be case-sensitive.
            // completeBaseName drops only the last suffix: "/opt/q/prep.v2.exe" leads to
            // "/opt/q/prep.v2.INI" and "/opt/q/prep.v2.ini".
            const QFileInfo info(program.ToQString());
            add((info.absolutePath() + "/" + info.completeBaseName() + ".INI").toStdString());
            add((info.absolutePath() + "/" + info.completeBaseName() + ".ini").toStdString());
        }
    }
    return files;
}

// Takes the slot, so index 0 is unit 1. The running system and the menu go before the settings
// entry they belong to is removed.
void CHalviconChain::RemoveUnit(int index) {
    if (index < 0 || index >= kHalviconSections || !m_Host.settings) return;
    CInitStartupType& kind = CInitStartupType::Get(1);
    if (CInstrumentSystemBase* system = kind.GetSystem(index)) kind.RemoveSystem(system, false);
    RemoveUnitMenu(index + 1);
    m_iUnitCount = RemoveHalviconUnit(*m_Host.settings, index);
}

// Busy means that a SetConnecting flag is set or one of the dialogs exists; a unit in m_Starting
// does not count by itself. The dialog pointers turn null when the dialogs are deleted, so nothing
// has to reset them.
bool CHalviconChain::IsBusy() const {
    return std::find(m_Connecting.begin(), m_Connecting.end(), true) != m_Connecting.end() ||
           m_pAddDialog || m_pRemoveDialog;
}

// Only records the flag; the menu entries follow at the next UpdateAddRemove. Unit numbers outside
// 1 to 6 are ignored.
void CHalviconChain::SetConnecting(int unit, bool connecting) {
    if (unit >= 1 && unit <= 6) m_Connecting[static_cast<size_t>(unit - 1)] = connecting;
}

void CHalviconChain::UpdateAddRemove() {
    // Both actions exist only when the constructor made the popup; with the units' menus in the
    // bar itself the method ends here.
    if (!m_pAdd || !m_pRemove) return;
    const bool busy = IsBusy();
    // Adding or removing a unit changes the program's settings: not for a restricted user.
    const IInstrumentHost* host = GetInstrumentHost();
    const bool rights = !host || host->HasFullUserRights();
    m_pAdd->setEnabled(rights && !busy && m_iUnitCount < CInitStartupType::Get(1).GetMaxUnits());
    m_pRemove->setEnabled(rights && !busy && m_iUnitCount > 0);
    for (int unit = 1; unit <= 6; ++unit) {
        QMenu* menu = m_UnitMenus[static_cast<size_t>(unit - 1)];
        if (menu && m_Connect[static_cast<size_t>(unit - 1)])
            for (QAction* a : menu->actions()) a->setEnabled(!busy);
    }
}

// ----- start

void CHalviconChain::StartHalvicons() {
    CInitStartupType& kind = CInitStartupType::Get(1);
    if (!m_Host.settings) return;
    // Begin receives StartInSequence as the function that starts a given unit. In the loop below,
    // slots count from 0: with two units to start and slots 0, 1 and 2 configured, slot 2 gets the
    // connect menu of unit 3.
    kind.Begin(kMaxUnits, *m_Host.settings, {}, [this](uint16_t unit) { StartInSequence(unit); });
    // Units beyond those started show their connect menus.
    for (int slot : GetConfiguredSlots())
        if (slot >= kind.GetConfiguredUnits() && slot < kMaxUnits) ShowConnectMenu(slot + 1);
    UpdateAddRemove();
}

// Each finished start calls this again with the next number. With two configured units the calls
// are 1, 2 and 3, and the third finds 2 < 3, releases the run-once hold and ends the sequence.
void CHalviconChain::StartInSequence(int unit) {
    if (CInitStartupType::Get(1).GetConfiguredUnits() < unit) {
        ReleaseRunOnce();
        return;
    }
    StartUnit(unit, false);
}

void CHalviconChain::StartHalvicon(int unit) {
    CInitStartupType& kind = CInitStartupType::Get(1);
    if (m_Host.settings) kind.Recount(*m_Host.settings, {}, 0);
    // Taken before StartUnit, since every way out of a single start gives it back: StartUnit when
    // it refuses, Finished when the attempt ends.
    AcquireRunOnce();
    StartUnit(unit, true);
}

void CHalviconChain::StartUnit(int unit, bool single) {
    // Refuses a number out of range, a unit whose start is still under way and one that already
    // has a system, so a unit never has two initialisations at once.
    if (unit < 1 || unit > kMaxUnits || !m_Host.settings || m_Starting[unit - 1] ||
        FindHalviconSystem(unit - 1)) {
        if (single) ReleaseRunOnce();
        return;
    }
    // A connect menu still shown for this unit is deleted here, as the unit is now being
    // connected.
    RemoveUnitMenu(unit);
    auto config = std::make_shared<CInstConfig941>(static_cast<uint16_t>(unit), *m_Host.settings,
                                                   m_Host.programFolder);
    // The unit's status, settings and diagnostics files lie in its hardware folder; those an
    // earlier version kept in the old folder move there, so that the unit keeps its calibration.
    QDir().mkpath(QString::fromStdString(config->GetHardwareDir()));
    config->TakeFilesFromFolder(m_Host.programFolder + "/" + CInstConfig941::kOldHardwareSubfolder);
    // The firmware image the unit's start-up exchange checks against comes with the program;
    // its copy in the hardware folder is the one read, as an installer would lay it out.
    InstallShippedFile(QCoreApplication::applicationDirPath().toStdString() + "/Hardware/" +
                           CInstInit941::kImageName,
                       config->GetHardwareDir() + "/" + CInstInit941::kImageName);
    CInstInit941::SHooks hooks;
    hooks.connected = [this, unit, single](CInstInit941&) { Finished(unit, single, true); };
    hooks.failed = [this, unit, single](CInstInit941&) { Finished(unit, single, false); };
    // The entry marks the unit as starting until Finished takes it out. Finished posts its work,
    // so even a hook that fires inside Create finds the entry filled by the time that work runs.
    m_Starting[static_cast<size_t>(unit - 1)] =
        CInstInit941::Create(static_cast<uint16_t>(unit), config, hooks, m_Host.demoClock);
    UpdateAddRemove();
}

void CHalviconChain::Finished(int unit, bool single, bool up) {
    // The initialisation is in its own call: the rest runs from the loop.
    Later(m_pAlive, [this, unit, single, up] {
        // Moving the pointer out frees the slot at once, so the unit can be started again. An
        // empty slot means that this start was already dealt with.
        std::shared_ptr<CInstInit941> init = std::move(m_Starting[static_cast<size_t>(unit - 1)]);
        if (!init) return;
        if (up) {
            CInitStartupType::Get(1).AddSystem(unit - 1, init->TakeSystem(),
                                               CInitStartupPrepUnit::kMenuValue);
        } else {
            CLogMessage().PostNote(
                CStr(LoadFormat(8546) % CStr::FromUtf8(HalviconSection(unit).ToUtf8())));
            // The connect menu has to be restored while `init` still owns the system; the next
            // line destroys the system.
            if (CInstrumentSystem941* system = init->System()) system->RestoreConnectMenu();
            init->TakeSystem().reset();
        }
        init.reset();
        if (single)
            ReleaseRunOnce();
        else
            StartInSequence(unit + 1);
        UpdateAddRemove();
    });
}

CInstInit941* CHalviconChain::Starting(int unit) const {
    return unit >= 1 && unit <= 6 ? m_Starting[static_cast<size_t>(unit - 1)].get() : nullptr;
}

// ----- menus

void CHalviconChain::InsertUnitMenu(int unit, QMenu* menu) {
    if (unit < 1 || unit > 6 || !menu) return;
    RemoveUnitMenu(unit);
    m_UnitMenus[static_cast<size_t>(unit - 1)] = menu;
    if (m_Host.topLevelMenus && m_Host.menuBar) {
        // In the menu bar at the unit's number (after the lower units' menus): before the next
        // higher unit's menu, or after the lower ones.
        int lower = 0;
        for (int u = 1; u < unit; ++u)
            if (m_UnitMenus[static_cast<size_t>(u - 1)]) ++lower;
        QAction* before = nullptr;
        for (int u = unit + 1; u <= 6 && !before; ++u)
            if (QMenu* higher = m_UnitMenus[static_cast<size_t>(u - 1)])
                before = higher->menuAction();
        // Without a higher unit the position is counted: one entry at the front of the bar, then
        // the lower units' menus. With one lower menu the new one goes before index 2; past the
        // end value() gives null and the menu is appended.
        if (!before) before = m_Host.menuBar->actions().value(lower + 1, nullptr);
        m_Host.menuBar->insertMenu(before, menu);
        return;
    }
    if (!m_pPopup) return;
    // Add is the fallback position, and the loop stops at the nearest higher unit. With units 1
    // and 3 shown, the menu of unit 2 goes before that of unit 3.
    QAction* before = m_pAdd;
    for (int u = unit + 1; u <= 6 && before == m_pAdd; ++u)
        if (QMenu* higher = m_UnitMenus[static_cast<size_t>(u - 1)]) before = higher->menuAction();
    m_pPopup->insertMenu(before, menu);
}

// Takes the unit's menu out of the popup or the bar and forgets it. Only a menu flagged in
// m_Connect is deleted; another menu stays with its owner.
void CHalviconChain::RemoveUnitMenu(int unit) {
    if (unit < 1 || unit > 6) return;
    const auto i = static_cast<size_t>(unit - 1);
    QPointer<QMenu> menu = m_UnitMenus[i];
    m_UnitMenus[i] = nullptr;
    if (menu && m_pPopup) m_pPopup->removeAction(menu->menuAction());
    if (menu && m_Host.topLevelMenus && m_Host.menuBar)
        m_Host.menuBar->removeAction(menu->menuAction());
    if (m_Connect[i]) {
        m_Connect[i] = false;
        delete menu.data();  // the connect menu is the chain's own
    }
}

void CHalviconChain::ShowConnectMenu(int unit) {
    if (unit < 1 || unit > kMaxUnits || FindHalviconSystem(unit - 1)) return;
    auto* menu = new QMenu(CStr(LoadFormat(kMsgUnitMenu) % unit).ToQString());
    menu->setObjectName(QStringLiteral("HalviconConnectMenu%1").arg(unit));
    QAction* connect = menu->addAction(QObject::tr("&Connect"));
    connect->setObjectName(QStringLiteral("HalviconConnect%1").arg(unit));
    QObject::connect(connect, &QAction::triggered, [this, unit] {
        // Acts only while the connect menu is still registered for the unit and no system has
        // appeared for it.
        if (!m_Connect[static_cast<size_t>(unit - 1)] || FindHalviconSystem(unit - 1)) return;
        RemoveUnitMenu(unit);
        StartHalvicon(unit);
    });
    InsertUnitMenu(unit, menu);
    // Set after InsertUnitMenu, because that call runs RemoveUnitMenu, which clears the flag and
    // deletes the menu it stands for.
    m_Connect[static_cast<size_t>(unit - 1)] = true;
}

bool CHalviconChain::IsConnectMenuShown(int unit) const {
    return unit >= 1 && unit <= 6 && m_Connect[static_cast<size_t>(unit - 1)];
}

void CHalviconChain::OnAdd() {
    if (m_pAddDialog) {
        m_pAddDialog->raise();
        return;
    }
    auto* dialog = new CHLVAddDialog(*this, m_Host.mainWindow);
    // Stored before ShowAndCollect, so that IsBusy is true while the dialog is up and another Add
    // command only raises it.
    m_pAddDialog = dialog;
    dialog->ShowAndCollect();
    UpdateAddRemove();
}

void CHalviconChain::OnRemove() {
    if (m_pRemoveDialog) {
        m_pRemoveDialog->raise();
        return;
    }
    m_pRemoveDialog = new CHLVRemoveDialog(*this, m_Host.mainWindow);
    m_pRemoveDialog->show();
    UpdateAddRemove();
}

// Top-level menus apply when either the caller or the feature option asks for them. The choice is
// made on a copy of the host before Create, since the constructor decides by it whether to build
// the popup.
CHalviconChain* StartHalviconChain(const SHalviconHost& host) {
    SHalviconHost placed = host;
    placed.topLevelMenus = placed.topLevelMenus || CHalviconChain::UsesTopLevelMenus();
    RegisterHalviconQuickStartSource(true);
    return CHalviconChain::Create(placed);
}

// Undoes StartHalviconChain, with the quick-start source withdrawn before the chain is destroyed.
void StopHalviconChain() {
    RegisterHalviconQuickStartSource(false);
    CHalviconChain::Release();
}
