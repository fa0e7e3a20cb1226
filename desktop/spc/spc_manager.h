// The program-wide owner of the process-control variable list ("SPC_DATA.dat" in the program's
// folder): its menu commands open the options dialog and start new process-control reports.
#pragma once

#include <functional>
#include <memory>

#include "desktop/records/file_spec.h"
#include "desktop/spc/spc_data.h"
#include "desktop/spc/spc_var_list.h"

class CEventServer;
class QWidget;
struct zEvent;

enum ESPCCommand : int {
    kCmdSPCOptions = 1085,
    kCmdSPCRegressionChart = 1086,
    kCmdSPCControlChart = 1087,
};

// What the manager needs of the main window.
struct SSPCMenuHost {
    CEventServer* menuEvents = nullptr;  // the menu's events (commands, menu opening)
    QWidget* mainWindow = nullptr;
    // Enables or greys a menu command; null when the main window has no menu.
    std::function<void(int command, bool enabled)> enableCommand;
    // The installation's option keys.
    std::function<bool(int)> isOptionKeySet;
};

// Makes a new process-control report of a kind (0 control chart, 1 regression chart) on its own
// copy of the variable list; the report document registers it.
using SPCReportCreator =
    std::function<void(int kind, const CFileSpec& listSpec, QWidget* parent,
                       std::unique_ptr<CBaseSPCVarList> list, CMakeSPCData* maker)>;
void SetSPCReportCreator(SPCReportCreator creator);

class CSPCManager {
public:
    static constexpr const char16_t* kListFileName = u"SPC_DATA.dat";

    CSPCManager(std::unique_ptr<CBaseSPCVarList> list, CMakeSPCData* maker);
    virtual ~CSPCManager();
    CSPCManager(const CSPCManager&) = delete;
    CSPCManager& operator=(const CSPCManager&) = delete;

    static CFileSpec BuildListSpec(const CStr& directory);
    virtual void RegisterMenuHandlers(const SSPCMenuHost& host);
    virtual int OnCommand(zEvent* event);
    virtual int UpdateMenu(zEvent* event);

    CBaseSPCVarList* GetList() const { return m_list.get(); }
    CMakeSPCData* GetMaker() const { return m_maker; }
    const CFileSpec& GetListSpec() const { return m_listSpec; }

protected:
    CFileSpec m_listSpec;
    std::unique_ptr<CBaseSPCVarList> m_list;
    CMakeSPCData* m_maker;
    SSPCMenuHost m_host;
};

class CGasLibSPCManager : public CSPCManager {
public:
    explicit CGasLibSPCManager(const CStr& directory);
    ~CGasLibSPCManager() override;
};

// The start-up of the process control: the option templates, the manager for the program folder
// and its menu. The manager lives until StopSPCManager (or the end of the program).
CGasLibSPCManager* StartSPCManager(const CStr& programFolder, const SSPCMenuHost& host);
// Writes the list and deletes the manager; call it while the file subsystem still exists.
void StopSPCManager();
// The running manager, or null.
CGasLibSPCManager* GetSPCManager();
