/*
 * Runs one global manager that opens the variable list from the program folder and turns menu
 * commands into an edit of that list or a new report. Starting it stops any earlier manager, sets
 * up the dialog templates and option keys, and only then creates the manager and subscribes it to
 * the menu. Each report works on a clone of the list, while the maker is handed over as a bare
 * pointer that stays the manager's. Without a list the manager still exists, but its commands do
 * nothing.
 */
#include "desktop/spc/spc_manager.h"

#include "desktop/records/file_manager.h"
#include "desktop/records/file_subsystem.h"
#include "desktop/spc/spc_options_editor.h"
#include "desktop/spc/spc_report.h"
#include "desktop/ui/event_server.h"

namespace {

// A function-local static is built on first use, so a creator can be set whatever the order in
// which static objects are initialized.
SPCReportCreator& ReportCreator() {
    static SPCReportCreator creator;
    return creator;
}

CGasLibSPCManager* g_manager = nullptr;

std::unique_ptr<CBaseSPCVarList> OpenProgramList(const CStr& directory) {
    CFileSubsystem* files = GetFileSubsystem();
    if (!files) return nullptr;
    return std::make_unique<CGasLibSPCVarList>(&files->GetFileManager(),
                                               CSPCManager::BuildListSpec(directory));
}

}  // namespace

void SetSPCReportCreator(SPCReportCreator creator) {
    ReportCreator() = std::move(creator);
}

CSPCManager::CSPCManager(std::unique_ptr<CBaseSPCVarList> list, CMakeSPCData* maker)
    : m_list(std::move(list)), m_maker(maker) {
    // A list that did not open is reported once and dropped, so later code needs to test only for
    // null.
    if (m_list && !m_list->IsOpen()) {
        m_list->ReportFileError();
        m_list.reset();
    }
    if (m_list) m_listSpec = m_list->GetFileSpec();
    if (m_list && m_maker) m_list->Create(CFileSpec());
}

// The event server holds a pointer to this object, so both subscriptions end before the list is
// written and freed.
CSPCManager::~CSPCManager() {
    if (m_host.menuEvents) {
        m_host.menuEvents->Unsubscribe(this, kEvMenuShow);
        m_host.menuEvents->Unsubscribe(this, kEvMenuCommand);
    }
    if (m_list) m_list->Create(CFileSpec());
}

CFileSpec CSPCManager::BuildListSpec(const CStr& directory) {
    CFileSpec file;
    file.SetDirectory(directory);
    file.SetFileName(CStr(kListFileName));
    return file;
}

void CSPCManager::RegisterMenuHandlers(const SSPCMenuHost& host) {
    m_host = host;
    if (!m_host.menuEvents) return;
    m_host.menuEvents->Subscribe(kEvMenuShow, this, &CSPCManager::UpdateMenu);
    for (int command : {kCmdSPCOptions, kCmdSPCRegressionChart, kCmdSPCControlChart})
        m_host.menuEvents->Subscribe(kEvMenuCommand, this, &CSPCManager::OnCommand, command,
                                     command);
}

int CSPCManager::OnCommand(zEvent* event) {
    if (!m_list || !event) return 1;
    switch (event->id) {
        case kCmdSPCOptions:
            // A nonzero answer means the list is written at once instead of waiting for the
            // destructor.
            if (m_list->EditOptions(m_host.mainWindow) != 0) m_list->Create(CFileSpec());
            break;
        case kCmdSPCRegressionChart:
        case kCmdSPCControlChart:
            if (ReportCreator())
                ReportCreator()(event->id == kCmdSPCRegressionChart ? 1 : 0, m_listSpec,
                                m_host.mainWindow, m_list->Clone(), m_maker);
            break;
        default:
            break;
    }
    return 1;
}

int CSPCManager::UpdateMenu(zEvent*) {
    if (m_host.enableCommand) {
        CFileSubsystem* files = GetFileSubsystem();
        const bool restricted = files && files->m_restricted != 0;
        m_host.enableCommand(kCmdSPCOptions, !restricted);
    }
    // Other owners of the menu update their commands too.
    return 0;
}

CGasLibSPCManager::CGasLibSPCManager(const CStr& directory)
    : CSPCManager(OpenProgramList(directory), new CGasLibSPCDataMaker()) {}

// The base class never deletes the maker. Its destructor runs after this one and uses only the
// menu events and the list.
CGasLibSPCManager::~CGasLibSPCManager() {
    delete m_maker;
    m_maker = nullptr;
}

CGasLibSPCManager* StartSPCManager(const CStr& programFolder, const SSPCMenuHost& host) {
    // The old manager writes the list file as it goes, so it must be gone before the new one opens
    // the same file.
    StopSPCManager();
    RegisterSPCOptionsTemplates();
    SetSPCOptionKeySource(host.isOptionKeySet);
    // A creator set earlier stays in force, also across a restart of the manager.
    if (!ReportCreator())
        SetSPCReportCreator([](int kind, const CFileSpec& listSpec, QWidget* parent,
                               std::unique_ptr<CBaseSPCVarList> list, CMakeSPCData* maker) {
            CreateSPCReport(listSpec, parent, kind, std::move(list), maker);
        });
    g_manager = new CGasLibSPCManager(programFolder);
    g_manager->RegisterMenuHandlers(host);
    return g_manager;
}

CGasLibSPCManager* GetSPCManager() {
    return g_manager;
}

void StopSPCManager() {
    delete g_manager;
    g_manager = nullptr;
}
