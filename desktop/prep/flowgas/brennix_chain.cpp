/*
 * Builds the flowing-gas units from the settings file, puts their menu on the menu bar and keeps
 * their shared line going. Construction reads port and device count and then opens the line from
 * them; units are added in a second step, CreateUnits, each with a channel on that one line. Menu
 * ids lead back to a unit through FindUnit. A 40-second watchdog, restarted by signs of life,
 * rebuilds the line up to three times in a row before giving up with a warning. One chain is held
 * for the whole program between start and stop.
 */
#include "desktop/prep/flowgas/brennix_chain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <cstdlib>

#include "desktop/core/log.h"
#include "desktop/core/profile.h"
#include "desktop/prep/flowgas/brennix_status.h"
#include "desktop/prep/flowgas/brennix_texts.h"
#include "desktop/records/coord_subset.h"
#include "desktop/records/file_manager.h"

namespace {

constexpr int kPortValueBytes = 64;  // the buffer the settings are read into

// A local static, so the holder is built on first use and is null until a chain has been started.
std::shared_ptr<CBrennixChain>& ProgramChain() {
    static std::shared_ptr<CBrennixChain> chain;
    return chain;
}

// The decimal number a text begins with, as _wtoi reads it (0 when there is none).
int LeadingInt(const CStr& text) {
    return std::atoi(text.ToUtf8().c_str());
}

}  // namespace

CBrennixChain::CBrennixChain(int menuBase, const CStr& folder, const SBrennixHost& host)
    : m_folder(folder), m_menuBase(menuBase), m_host(host) {
    // Created without a parent and held by a QPointer: once on the menu bar the bar may delete it
    // first, which nulls the pointer, so the destructor's delete then does nothing.
    m_popupMenu = new QMenu();
    ReadSettings();
    // Needs ReadSettings to have run, since port and device count decide whether there is a line
    // at all.
    m_line = CreateLine();
    m_watchdog.SetHandler(this);
    CShowBrennixStatusFrame::SetPlacementProfile(host.settings);
}

CBrennixChain::~CBrennixChain() {
    m_watchdog.Stop();
    // Units go before the line because their channels were created on a raw pointer to it.
    m_units.clear();
    m_line.reset();
    // Deleting the menu takes it out of the menu bar.
    delete m_popupMenu.data();
}

CStr CBrennixChain::RegistryFile() const {
    if (!m_host.registryFile.IsEmpty()) return m_host.registryFile;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // An XDG_CONFIG_HOME that is set but empty counts as unset.
    const QString base = xdg != nullptr && *xdg != '\0' ? QString::fromLocal8Bit(xdg)
                                                        : QDir::homePath() + "/.config";
    return CStr::FromQString(base + "/Quorvane/registry.ini");
}

// Both numbers stay 0 when the file or the port value is absent, and CreateLine and CreateUnits
// then do nothing for a serial set-up.
void CBrennixChain::ReadSettings() {
    m_comPort = 0;
    m_devices = 0;
    const CProfileFile registry(RegistryFile());
    if (!registry.Exists()) return;
    const CStr kBrennix(u"\\Brennix");
    // For a family "F" this tries "Quorvane\F\Brennix" and, when that section is absent or has no
    // entries, "Quorvane\QVX-F\Brennix".
    CStr key = CStr(u"Quorvane\\") + m_host.familyName + kBrennix;
    // The key of the product family, else the one with the product code before the family.
    if (registry.ReadSection(key).empty())
        key = CStr(u"Quorvane\\") + CStr(kProductCodePrefix) + m_host.familyName + kBrennix;
    CStr port, devices;
    registry.ReadString(key, CStr(u"Port"), port, kPortValueBytes / 2, CStr());
    // A value of at least one character holds more than 3 bytes with its terminator; a name
    // shorter than "COM" and a number gives no port.
    if (port.IsEmpty()) return;
    // "COM12" has length 5, so Mid(3, 2) gives "12" and the port is 12.
    m_comPort = port.GetLength() > 3
                    ? static_cast<uint16_t>(LeadingInt(port.Mid(3, port.GetLength() - 3)))
                    : 0;
    registry.ReadString(key, CStr(u"Devices"), devices, kPortValueBytes / 2, CStr());
    if (!devices.IsEmpty()) m_devices = static_cast<uint16_t>(LeadingInt(devices));
}

void CBrennixChain::SetTcpLine(const CStr& address, uint16_t port) {
    m_tcpMode = 1;
    m_tcpAddress = address;
    m_tcpPort = port;
    m_line = CreateLine();
}

// Returns null when nothing is configured, when the device count is outside 1 to 10, or when
// opening failed. Callers must test for null.
std::unique_ptr<CSimpleCom> CBrennixChain::CreateLine() {
    std::unique_ptr<CSimpleCom> line;
    if (m_tcpMode != 0)
        line = std::make_unique<CSimpleComTCP>(m_comPort, m_tcpAddress, m_tcpPort);
    else if (m_comPort != 0 && m_devices != 0 && m_devices <= kMaxDevices)
        line = std::make_unique<CSimpleComRS232>(m_comPort);
    // A line that failed to open is reported once and dropped, so a non-null m_line is one that
    // did not fail to open.
    if (line && line->GetState() >= CSimpleCom::kOpenFailed) {
        line->ReportOpenError();
        line.reset();
    }
    return line;
}

CStr CBrennixChain::UnitFolder() const {
    CStr folder = m_host.settingsFolder;
    if (!folder.IsEmpty() && folder.GetAt(folder.GetLength() - 1) != u'/') folder += CStr(u"/");
    // With settings folder "/a" and no folder of its own the chain uses "/a/hardware/"; an empty
    // settings folder leaves a relative path.
    return folder + (m_folder.IsEmpty() ? CStr(u"hardware/") : m_folder);
}

void CBrennixChain::CreateUnits() {
    if (m_tcpMode != 0) {
        // TCP mode has exactly one unit and no menu.
        AddUnit(m_comPort, 0, true);
    } else if (m_devices != 0 && m_comPort != 0 && m_popupMenu) {
        m_popupMenu->setTitle(CStr::CStrFromResource(kMsgBxMenu).ToQString());
        if (m_host.menuBar != nullptr) {
            const QList<QAction*> actions = m_host.menuBar->actions();
            // With fewer than two menus on the bar there is no position 1, and a null action makes
            // insertMenu append.
            QAction* before = actions.size() > 1 ? actions[1] : nullptr;
            m_host.menuBar->insertMenu(before, m_popupMenu.data());
            // Passing the present window flags keeps the menu a popup; setParent with the parent
            // alone would reset them.
            m_popupMenu->setParent(m_host.menuBar, m_popupMenu->windowFlags());
        }
        for (int i = 0; i < m_devices; ++i) AddUnit(m_comPort, i, false);
    }
    if (m_host.menuBar != nullptr) m_host.menuBar->update();
}

void CBrennixChain::AddUnit(int comPort, int i, bool withoutMenu) {
    QDir().mkpath(UnitFolder().ToQString());
    CFileSpec fileSpec;
    fileSpec.SetDirectory(UnitFolder());
    fileSpec.SetFileName(CStr(MakeFormat(u"BrennixUnit%d.BX") % (i + 1)));
    // Ids are spaced five apart while three are used: with base 1500, unit index 2 has 1510 to
    // 1512, and 1513 and 1514 belong to no unit.
    const int id = m_menuBase + 5 * i;
    auto unit = std::make_shared<CBrennix>(this, id, comPort, i, fileSpec);
    if (!withoutMenu && m_popupMenu && id != 0) {
        QMenu* sub = m_popupMenu->addMenu(CStr(LoadFormat(kMsgBxMenuUnit) % (i + 1)).ToQString());
        const unsigned texts[] = {kMsgBxMenuStatus, kMsgBxMenuStart, kMsgBxMenuInfo};
        for (int k = 0; k < 3; ++k) {
            QAction* a = sub->addAction(CStr::CStrFromResource(texts[k]).ToQString());
            // The id is stored in the action so that the aboutToShow handler can ask for its
            // state.
            a->setData(id + k);
            QObject::connect(a, &QAction::triggered, [this, id, k] { OnCommand(id + k); });
        }
        // The unit decides its commands' state each time its menu opens.
        QObject::connect(sub, &QMenu::aboutToShow, [this, sub] {
            for (QAction* a : sub->actions()) a->setEnabled(IsCommandEnabled(a->data().toInt()));
        });
    }
    // Without a line the unit is still added, just without a channel. Only this first channel is
    // created with reset true; rebuilds pass false.
    if (m_line) unit->CreateCom(m_line.get(), true);
    m_units.push_back(std::move(unit));
}

CBrennix* CBrennixChain::FindUnit(int id) const {
    for (const auto& u : m_units)
        if (id >= u->GetMenuBase() && id <= u->GetMenuBase() + 2) return u.get();
    return nullptr;
}

bool CBrennixChain::IsCommandEnabled(int id) const {
    const CBrennix* unit = FindUnit(id);
    return unit != nullptr && unit->IsCommandEnabled(id);
}

bool CBrennixChain::OnCommand(int id) {
    CBrennix* unit = FindUnit(id);
    if (unit == nullptr) return false;
    // A command reached by its key or a stale menu is checked like the menu item.
    if (!unit->IsCommandEnabled(id)) return true;
    switch (id - unit->GetMenuBase()) {
        case 0:
            unit->OnShowStatus();
            break;
        case 1:
            unit->OnStartDegas();
            break;
        default:
            unit->OnShowInfo();
            break;
    }
    return true;
}

// True restarts the 40-second timer and clears the count; false is an expiry. Expiries 1 to 3
// without a sign of life between them each rebuild the line, the fourth gives up. The constructor
// does not start the timer, so it first runs after a call with true.
void CBrennixChain::WatchdogAlive(bool alive) {
    if (m_watchdogStopped != 0) return;
    if (alive) {
        m_expiries = 0;
        m_watchdog.Start(kWatchdogMs);
        return;
    }
    m_expiries += 1;
    // Set before the rebuild so that calls arriving meanwhile return at once; cleared only when a
    // new line exists. After giving up it stays set, and later signs of life are ignored.
    m_watchdogStopped = 1;
    if (m_expiries <= kRebuilds) {
        // Channels must be gone before the line they use is destroyed, and the old line before the
        // new one opens the same port.
        for (const auto& u : m_units) u->DeleteCom();
        m_line.reset();
        m_line = CreateLine();
        if (!m_line) return;  // the watchdog stays stopped
        for (const auto& u : m_units) u->CreateCom(m_line.get(), false);
        m_watchdogStopped = 0;
        m_watchdog.Start(kWatchdogMs);
        return;
    }
    CStr ports;
    for (const auto& u : m_units) {
        // Every unit's window closes, but only units marked lost are named in the warning.
        u->CloseStatusWindow();
        if (!u->IsLost()) continue;
        ports += ports.IsEmpty() ? CStr(MakeFormat(u"%i") % u->GetComPort())
                                 : CStr(MakeFormat(u", %i") % u->GetComPort());
    }
    CLogMessage().ShowWarning(CStr(LoadFormat(kMsgBxUnitsLost) % ports.ToWide()));
}

std::shared_ptr<CBrennixSample> CGasAdsBrennixChain::NewSample() {
    return std::make_shared<CBrennixSampleGas>();
}

std::shared_ptr<CBrennixChain> CGasAdsBrennixChain::Create(int menuBase, const SBrennixHost& host) {
    auto chain = std::make_shared<CGasAdsBrennixChain>(menuBase, CStr(), host);
    // Called after construction because NewSample is pure virtual in the base: during the base
    // constructor a call would not reach the override.
    chain->CreateUnits();
    return chain;
}

CBrennixChain* StartBrennixChain(const SBrennixHost& host) {
    // The new chain is complete before it is stored, so GetBrennixChain gives the former value
    // while units are being created.
    ProgramChain() = CGasAdsBrennixChain::Create(CBrennixChain::kMenuBase, host);
    return ProgramChain().get();
}

CBrennixChain* StartBrennixChain(QMainWindow* mainWindow, const CStr& settingsFile,
                                 CProfileFile* settings) {
    SBrennixHost host;
    host.mainWindow = mainWindow;
    host.menuBar = mainWindow != nullptr ? mainWindow->menuBar() : nullptr;
    host.settingsFolder = CStr::FromQString(QFileInfo(settingsFile.ToQString()).absolutePath());
    host.settings = settings;
    // The family name must be set before the chain is built, as it is part of the settings key;
    // without a file manager it stays empty.
    if (CFileManager* files = GetProgramFileManager()) host.familyName = files->GetFamilyName(300);
    host.applicationName = CStr::FromQString(QCoreApplication::applicationName());
    return StartBrennixChain(host);
}

void StopBrennixChain() {
    // Destroys the chain here, unless someone else shares it, instead of leaving it to the
    // static's destruction at program end.
    ProgramChain().reset();
}

CBrennixChain* GetBrennixChain() {
    return ProgramChain().get();
}
