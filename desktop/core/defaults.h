// The program's settings object: where the program and its settings file lie, the graph grid
// defaults, the file pattern of every record type, and the time-limited service mode. What needs
// windows (the defaults dialog, menus, the access prompt, timers, option flags) is reached through
// a host that the application shell supplies.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "desktop/core/profile.h"
#include "desktop/core/str.h"

class CDefaults;

// The graph defaults the defaults dialog edits.
struct SGridDefaults {
    // linear major, linear minor, logarithmic major, logarithmic minor
    bool horz[4] = {false, false, false, false};
    bool vert[4] = {false, false, false, false};
    int32_t majorStyle = 0;  // CDefaults::EGridStyle
    int32_t minorStyle = 0;
    bool operator==(const SGridDefaults&) const = default;
};

class CDefaultsHost {
public:
    virtual ~CDefaultsHost() = default;
    virtual void SetOptionKey(int n) = 0;
    virtual void ClearOptionKey(int n) = 0;
    // The modal service-mode access prompt; true when the right code was given.
    virtual bool RunServiceModePrompt(const CStr& caption, const CStr& scope) = 0;
    // Starts a timer of the main window; answers its identifier (0 when none could be made).
    virtual uint32_t StartTimer(uint32_t id, uint32_t periodMs) = 0;
    virtual void KillTimer(uint32_t id) = 0;
    virtual void PostMainWindowMessage(uint32_t message) = 0;
    // Runs the defaults dialog (template 1196) on the values; true when closed with OK.
    virtual bool RunDefaultsDialog(SGridDefaults& values) = 0;
    virtual void BindMenuCommand(uint16_t command, std::function<bool(uint16_t)> handler) = 0;
    // An update handler: the item is checked while `checked` answers true.
    virtual void BindMenuCheck(uint16_t command, std::function<bool()> checked) = 0;
};

class CDefaults {
public:
    enum EGridStyle : int32_t { kGridStyle0 = 0, kGridStyle1 = 1 };

    static constexpr uint16_t kCmdDefaults = 1031;
    static constexpr uint16_t kCmdFillHistograms = 1032;
    static constexpr uint16_t kCmdServiceMode = 1097;
    static constexpr uint32_t kServiceTimerId = 12;
    static constexpr uint32_t kServiceTimerPeriodMs = 60000;
    static constexpr int64_t kServiceModeSeconds = 262800;  // 73 hours
    static constexpr uint32_t kMsgDefaultsChanged = 1324;
    static constexpr int kServiceOptionFlag = 6;

    // Reads the settings file beside the program; without one, warns (message 1563) and stays
    // not ready.
    explicit CDefaults(CDefaultsHost* host = nullptr);
    virtual ~CDefaults() = default;

    bool IsReady() const { return m_ready; }
    void SetHost(CDefaultsHost* host) { m_host = host; }

    virtual CStr GetFilePattern(uint32_t recordTypeCode) const;
    virtual void RegisterMenuHandlers();
    CStr GetDefaultSampleSpec() const;

    void Load();
    void Save();

    // Grid modes of an axis: 0 none, 1 line style 0, 2 line style 1.
    void ApplyHorzGrid(uint8_t kind, bool linear, uint8_t& major, uint8_t& minor) const;
    void ApplyVertGrid(uint8_t kind, bool linear, uint8_t& major, uint8_t& minor) const;
    template <typename Axis>
    void ApplyHorzGrid(Axis& axis) const {
        ApplyHorzGrid(axis.kind, axis.linear != 0, axis.majorGrid, axis.minorGrid);
    }
    template <typename Axis>
    void ApplyVertGrid(Axis& axis) const {
        ApplyVertGrid(axis.kind, axis.linear != 0, axis.majorGrid, axis.minorGrid);
    }

    bool OnDefaultsCommand(uint16_t command);
    bool OnServiceModeCommand(uint16_t command = kCmdServiceMode);
    bool UpdateServiceModeMenu() const { return m_serviceMode; }
    void CheckServiceModeTimeout();
    bool EditDefaults();

    bool IsServiceMode() const { return m_serviceMode; }
    bool GetFillHistograms() const { return m_fillHist; }
    const SGridDefaults& GetGrid() const { return m_grid; }
    void SetGrid(const SGridDefaults& grid) { m_grid = grid; }

    // True when the typed text is the whole service access code (no prefix, no trailing blank).
    // The code is a setting ("ServiceAccessCode" in "private") holding its hash.
    bool CheckServiceAccessCode(const CStr& typed) const;

    const CStr& GetProgramFolder() const { return m_programFolder; }
    const CStr& GetProgramFile() const { return m_programFile; }
    const CStr& GetSettingsFilePath() const { return m_settingsPath; }
    // The profile the program reads and writes settings through (none when not ready).
    CProfileFile* GetSettingsProfile() const { return m_settingsProfile.get(); }
    CProfileFile& GetProgramProfile() const { return *m_programProfile; }

private:
    void SwitchServiceModeOff();
    CProfileFile& Profile() const {
        return m_settingsProfile ? *m_settingsProfile : *m_programProfile;
    }

    CDefaultsHost* m_host;
    bool m_ready = false;
    std::unique_ptr<CProfileFile> m_settingsProfile;
    std::unique_ptr<CProfileFile> m_programProfile;
    CStr m_programFolder;
    CStr m_programFile;
    CStr m_settingsFile;
    CStr m_settingsPath;
    bool m_fillHist = true;
    SGridDefaults m_grid;
    bool m_serviceMode = false;
    uint32_t m_serviceTimer = 0;
    int64_t m_serviceStart = 0;
};

// Value texts of three choice fields of the report options.
CStr AxisChoiceText(int32_t value);
CStr TwoChoiceText(int32_t value);
CStr FiveChoiceText(int32_t value);
