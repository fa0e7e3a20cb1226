// The one program-wide object through which the desktop program finds its folders (twenty named
// locations kept in the settings file), its default documents and the user's working
// preferences. It owns the file manager, the program's hub of open files.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "desktop/core/interupt_func.h"
#include "desktop/core/profile.h"
#include "desktop/core/str.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/file_spec.h"

class CCoordSubset;

// One location of the directory table.
struct CFileSelectorInfo {
    CFileSelectorInfo() = default;
    CFileSelectorInfo(const CStr& key, const CStr& folder, const CStr& pattern, int32_t status,
                      int32_t missingMessage);

    CStr GetBrowseLocation() const { return m_spec.GetFolder(); }
    // No shell libraries here: every location is a plain folder.
    CStr GetLibraryPath() const { return CStr(); }
    void SetDirectory(const CStr& folder);

    CStr m_key;
    CFileSpec m_spec;
    int32_t m_status = 0;
    int32_t m_missingMessage = 0;
    int32_t m_sortColumn = 0;
    int32_t m_sortAscending = 0;
    CStr m_defaultFolder;
};

// What the file subsystem needs of the application: settings files, folders, option flags, the
// default documents, the password dialog and the menu.
class CFileSubsystemHost {
public:
    virtual ~CFileSubsystemHost() = default;
    // The settings file, and the file named by the settings object's settings file path (both
    // the program's INI file in practice).
    virtual CProfileFile& GetSettings() = 0;
    virtual CProfileFile& GetSharedSettings() { return GetSettings(); }
    virtual CStr GetProgramFolder() = 0;
    virtual CStr GetDefaultSampleSpec() = 0;
    virtual bool IsOptionKeySet(int /*n*/) { return false; }
    virtual CStr GetUserDataDirectory() { return CStr(); }
    virtual CCoordSubset* CreateDefaultDocument(CFileManager&, const CFileSpec&, int32_t) {
        return nullptr;
    }
    virtual CCoordSubset* CreateNextDefaultDocument(CFileManager&, const CFileSpec&, int32_t) {
        return nullptr;
    }
    // The password dialog of the restricted user mode: mode 0 sets, 1 checks; true when accepted.
    virtual bool RunPasswordDialog(int /*mode*/) { return false; }
    virtual void ApplyRestrictedMode(bool /*restricted*/) {}
    virtual void BindMenuCommand(uint16_t, std::function<bool(uint16_t)>) {}
    virtual void BindMenuCheck(uint16_t, std::function<bool()>) {}
};

// A report list kept per subset id; the report subsystem's list derives from it.
class CFileSubsystemReportList {
public:
    virtual ~CFileSubsystemReportList() = default;
    virtual void SetOwnsItems(bool owns) = 0;
    virtual void RemoveAll() = 0;
};

class CFileSubsystem {
public:
    static constexpr int kCategories = 20;

    CFileSubsystem(const CStr& familyName, CFileSubsystemHost* host);
    virtual ~CFileSubsystem();
    CFileSubsystem(const CFileSubsystem&) = delete;
    CFileSubsystem& operator=(const CFileSubsystem&) = delete;

    void BuildDirectoryTable();
    virtual void RegisterMenuHandlers();
    bool LoadDefaultDocuments();
    void LoadUserSettings();
    void SaveUserSettings();
    // "RestrictUser" and "UserType", from and to the system-wide settings files.
    void LoadAccessSettings();
    void SaveAccessSettings();

    CFileSelectorInfo& GetDirectoryInfo(int32_t category);
    bool HasDirectoryInfo(int32_t category) const;
    CFileSelectorInfo& GetDirectoryInfoForType(int32_t fileType);
    CFileSelectorInfo& GetTypeDirectoryInfo(int32_t kind);
    CStr GetTypeDirectory(int32_t kind);
    static int32_t CategoryOfType(int32_t fileType);

    CCoordSubset* GetDefaultDocument(uint16_t id) const;
    uint16_t FindDefaultDocumentId(const CFileSpec& fileSpec) const;
    CStr GetDefaultFamily(uint16_t id);
    // Takes the list unless one is held for the id (then the caller keeps it).
    bool RegisterReportList(uint16_t id, std::unique_ptr<CFileSubsystemReportList>& list);
    CFileSubsystemReportList* GetReportList(uint16_t id) const;

    bool IsShowSplashSet();
    bool IsAlwaysOpenEditView() const { return m_alwaysOpenEditView != 0; }

    // Menu commands.
    bool OnUserTypeCommand(uint16_t command);
    bool OnShowSplashCommand(uint16_t command);
    bool OnShowDegasConditionsCommand(uint16_t command);
    bool OnWarnIfNoShieldCommand(uint16_t command);
    bool OnAlwaysOpenEditViewCommand(uint16_t command);
    // The check mark of a menu command as the update handler sets it.
    bool IsMenuChecked(uint16_t command);

    CFileManager& GetFileManager() { return *m_fileManager; }
    // The program's interruptible-function queues, by identifier: kQueueIdle (2), the
    // background queue kQueueBackground (4) that long report and DFT runs go to, and kQueuePrint
    // (8); null for another identifier.
    static constexpr uint32_t kQueueIdle = 2;
    static constexpr uint32_t kQueueBackground = 4;
    static constexpr uint32_t kQueuePrint = 8;
    CIntrFuncQueue* GetQueue(uint32_t id) const;
    bool IsInitialised() const { return m_initialised != 0; }
    void SetInitialised(bool on) { m_initialised = on ? 1 : 0; }

    int32_t m_userType = 0;
    uint16_t m_restricted = 0;
    uint8_t m_showDegasConditions = 1;
    uint8_t m_warnIfNoShield = 1;
    uint8_t m_alwaysOpenEditView = 0;
    // Report destination codes: report, print, list, export.
    uint16_t m_reportDest = 0;
    uint16_t m_printDest = 0;
    uint16_t m_listDest = 0;
    uint16_t m_exportDest = 2;
    int32_t m_untitledCounter = 0;

private:
    void LoadLocation(int32_t category, bool shared);
    void SaveLocation(int32_t category);
    CStr DataRoot();
    CStr EnsureDirectory(const CFileSpec& fileSpec, int32_t message, const CStr& subfolder);

    CFileSubsystemHost* m_host;
    uint16_t m_initialised = 0;
    std::unique_ptr<CFileManager> m_fileManager;
    std::map<int32_t, std::shared_ptr<CFileSelectorInfo>> m_directories;
    std::map<uint16_t, std::unique_ptr<CFileSubsystemReportList>> m_reportLists;
    CCoordSubset* m_generalDefault = nullptr;
    std::map<uint16_t, std::unique_ptr<CCoordSubset>> m_defaultDocuments;
    // Made in this order; they enter the program-wide queue list by themselves and are stepped
    // at idle time.
    std::vector<std::unique_ptr<CIntrFuncQueue>> m_queues;
};

// The one file subsystem of the program (set by its constructor, cleared by its destructor).
CFileSubsystem* GetFileSubsystem();

bool IsFileOfFamilyKind(const CFileSpec& fileSpec, int32_t kind);
inline bool IsFileOfFamilyKind1(const CFileSpec& fileSpec) {
    return IsFileOfFamilyKind(fileSpec, 1);
}
inline bool IsFileOfFamilyKind2(const CFileSpec& fileSpec) {
    return IsFileOfFamilyKind(fileSpec, 2);
}
