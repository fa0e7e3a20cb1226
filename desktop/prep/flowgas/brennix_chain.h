// The root of the flowing-gas degas units: where they hang (the "Port" and "Devices" settings
// of the units' registry key), their one line, one unit object per unit with its unit file and
// its menu, and the watchdog that rebuilds the line when the units stop answering.
//
// The program creates the chain at frame set-up (StartBrennixChain, first command id 1500) and
// releases it at exit (StopBrennixChain).
#pragma once

#include <QMenu>
#include <QPointer>
#include <memory>
#include <vector>

#include "desktop/prep/flowgas/brennix.h"
#include "desktop/prep/flowgas/simple_com.h"
#include "linklib/tm1shot.h"

class CProfileFile;
class QMainWindow;
class QMenuBar;
class QWidget;

// What the chain needs of the program.
struct SBrennixHost {
    QMenuBar* menuBar = nullptr;       // the units' menu goes in at position 1
    QWidget* mainWindow = nullptr;     // parent of the dialogs
    CStr settingsFolder;               // folder of the program's settings file
    CProfileFile* settings = nullptr;  // keeps the status windows' place
    CStr familyName;                   // product family of the sample files
    CStr applicationName;              // shown in the unit information
    // The stand-in of the registry (an INI file); empty: the user's, under the XDG config
    // folder ("Quorvane/registry.ini").
    CStr registryFile;
};

class CBrennixChain : public CTimeOneShotEvH {
public:
    static constexpr int kMenuBase = 1500;
    static constexpr uint32_t kWatchdogMs = 40000;
    static constexpr int kRebuilds = 3;
    static constexpr int kMaxDevices = 10;
    // The second registry key puts this before the family name.
    static constexpr const char16_t* kProductCodePrefix = u"QVX-";

    CBrennixChain(int menuBase, const CStr& folder, const SBrennixHost& host);
    ~CBrennixChain() override;
    CBrennixChain(const CBrennixChain&) = delete;
    CBrennixChain& operator=(const CBrennixChain&) = delete;

    void TimeExpired() override { WatchdogAlive(false); }
    virtual std::shared_ptr<CBrennixSample> NewSample() = 0;

    void ReadSettings();
    std::unique_ptr<CSimpleCom> CreateLine();
    void CreateUnits();
    void AddUnit(int comPort, int i, bool withoutMenu);
    void WatchdogAlive(bool alive);

    // A menu command of a unit; false when the id is none of theirs.
    bool OnCommand(int id);
    bool IsCommandEnabled(int id) const;
    CBrennix* FindUnit(int id) const;

    bool IsTcp() const { return m_tcpMode != 0; }
    // The TCP line is never configured by the program; tests set it before CreateUnits.
    void SetTcpLine(const CStr& address, uint16_t port);
    CSimpleCom* GetLine() const { return m_line.get(); }
    const std::vector<std::shared_ptr<CBrennix>>& Units() const { return m_units; }
    QMenu* GetPopupMenu() const { return m_popupMenu.data(); }
    const SBrennixHost& Host() const { return m_host; }
    int GetComPort() const { return m_comPort; }
    int GetDevices() const { return m_devices; }
    int GetExpiries() const { return m_expiries; }
    bool IsWatchdogStopped() const { return m_watchdogStopped != 0; }
    bool IsWatchdogRunning() const { return m_watchdog.IsRunning(); }
    // The folder of the unit files and degas programs ("hardware/" below the settings folder).
    CStr UnitFolder() const;

private:
    CStr RegistryFile() const;

    uint16_t m_tcpMode = 0;
    uint16_t m_tcpPort = 0;
    CStr m_tcpAddress;
    CStr m_folder;
    int m_menuBase;
    QPointer<QMenu> m_popupMenu;
    std::unique_ptr<CSimpleCom> m_line;
    std::vector<std::shared_ptr<CBrennix>> m_units;
    CTimeOneShot m_watchdog;
    uint8_t m_watchdogStopped = 0;
    int m_expiries = 0;
    uint16_t m_comPort = 0;
    uint16_t m_devices = 0;
    SBrennixHost m_host;
};

class CGasAdsBrennixChain : public CBrennixChain {
public:
    using CBrennixChain::CBrennixChain;
    std::shared_ptr<CBrennixSample> NewSample() override;
    static std::shared_ptr<CBrennixChain> Create(int menuBase, const SBrennixHost& host);
};

// The program's chain: made at frame set-up, released at exit.
CBrennixChain* StartBrennixChain(const SBrennixHost& host);
// The program's start-up: the units' menu on the main window's menu bar, the unit files in
// "hardware/" beside the settings file, the status windows' place kept in the settings.
CBrennixChain* StartBrennixChain(QMainWindow* mainWindow, const CStr& settingsFile,
                                 CProfileFile* settings);
void StopBrennixChain();
CBrennixChain* GetBrennixChain();
