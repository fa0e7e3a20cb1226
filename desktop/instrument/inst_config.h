// The configuration of one instrument: identity (unit number, serial number, model, display
// name), the settings of its own section of the program's INI file, where its data files lie,
// the menu command range, the manual-control flag and the busy mark, with the holders and
// observers that are told of them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "desktop/core/app_paths.h"

class CProfileFile;
class CInstConfigBase;
class CInstLog;
class CMMBaseView;

// A holder of the configuration that is told of its busy mark and of the configuration dialog.
class CInstConfigData {
public:
    explicit CInstConfigData(CInstConfigBase* config) : m_pConfig(config) {}
    virtual ~CInstConfigData();
    CInstConfigData(const CInstConfigData&) = delete;
    CInstConfigData& operator=(const CInstConfigData&) = delete;

    void Register();
    // The configuration dialog is being built: the holder adds its own fields to the form.
    virtual void AddConfigFields(CMMBaseView* form) { (void)form; }
    virtual void OnConfigAccepted() {}
    virtual void OnConfigCancelled() {}
    virtual void OnBusyChanged(bool busy) { (void)busy; }

protected:
    friend class CInstConfigBase;
    bool m_fRegistered = false;
    CInstConfigBase* m_pConfig;
};

// An observer of the manual-control flag.
class CInstConfigNotify {
public:
    explicit CInstConfigNotify(CInstConfigBase* config);
    virtual ~CInstConfigNotify();
    CInstConfigNotify(const CInstConfigNotify&) = delete;
    CInstConfigNotify& operator=(const CInstConfigNotify&) = delete;
    virtual void OnManualControlChanged(bool manual) { (void)manual; }

protected:
    friend class CInstConfigBase;
    CInstConfigBase* m_pConfig;
};

// The script reports' view of an instrument: its show-if answers (condition number to answer),
// which a service-test run copies into its sample. Filled on first use; an instrument
// configuration has none of its own, so its answers stay empty.
class CScrReportIf {
public:
    virtual ~CScrReportIf() = default;
    const std::map<uint32_t, uint16_t>& GetScriptReportItems() {
        if (m_ReportItems.empty()) FillReportItems(m_ReportItems);
        return m_ReportItems;
    }

protected:
    virtual void ReleaseReportItems() {}
    virtual void FillReportItems(std::map<uint32_t, uint16_t>& items) { (void)items; }

private:
    std::map<uint32_t, uint16_t> m_ReportItems;
};

class CInstConfigBase : public CScrReportIf {
public:
    static constexpr uint16_t kDiagnosticUnit = 0xFFFF;
    static constexpr int kMaxSetting = 80;

    // `profile`: the program's INI file. `programFolder` ends without a separator.
    CInstConfigBase(uint16_t unit, CProfileFile& profile, const std::string& programFolder,
                    const std::string& programStem, const std::string& hardwareSubfolder = "",
                    const char* nameFormat = "Unit %d", int32_t menuBase = 4000);
    ~CInstConfigBase() override;
    CInstConfigBase(const CInstConfigBase&) = delete;
    CInstConfigBase& operator=(const CInstConfigBase&) = delete;

    const std::string& GetName() const { return m_Name; }
    const std::string& GetSerialNumber() const { return m_Serial; }
    const std::string& GetModel() const { return m_Model; }
    const std::string& GetPort() const { return m_Port; }
    uint16_t GetUnitNumber() const { return m_uiUnit; }
    int32_t GetMenuIdBase() const {
        return m_iMenuBase + (static_cast<int32_t>(m_uiUnit) - 1) * 100;
    }
    uint32_t GetBackColor() const { return m_uiBackColor; }
    uint32_t GetForeColor() const { return m_uiForeColor; }
    bool IsDemo() const;
    // Message 1991 with the unit number (0 for the diagnostic unit) and the serial number.
    std::string GetTitle() const;
    virtual int GetInstrumentKind() const { return 0; }

    // Files, all in the hardware directory.
    const std::string& GetHardwareDir() const { return m_HardwareDir; }
    const std::string& GetAppImageSpec() const { return m_AppImage; }
    void SetAppImageSpec(const std::string& path) { m_AppImage = path; }
    std::string GetInfoFileSpec() const;
    // The program's own file (its folder holds the hardware directory and the settings).
    static std::string GetProgramFileSpec() { return GetProgramFilePath().ToUtf8(); }
    virtual std::string GetSettingsFileSpec() const { return m_SettingsFile; }
    const std::string& GetCalibrationFileSpec() const { return m_CalFile; }
    const std::string& GetBoardConfigFileSpec() const { return m_BoardFile; }
    const std::string& GetScheduleFileSpec() const { return m_ScheduleFile; }
    const std::string& GetProblemDiagFileSpec() const { return m_ProbDiagFile; }

    // Settings of the instrument's own section; an empty value reads as the default unless
    // `keepEmpty`.
    std::string ReadSetting(const std::string& key, const std::string& def,
                            bool keepEmpty = false) const;
    bool WriteSetting(const std::string& key, const std::string& value);
    CProfileFile& Profile() const { return m_Profile; }

    // The controller's versions as the start-up exchange reported them.
    void SetReportedVersions(const std::string& boot, const std::string& app) {
        m_BootVersion = boot;
        m_AppVersion = app;
    }
    const std::string& GetBootVersion() const { return m_BootVersion; }
    const std::string& GetAppVersion() const { return m_AppVersion; }
    // Stores the session id the controller echoed; notes whether it changed.
    void SetSessionId(uint32_t id);
    bool SessionChanged() const { return m_fSessionChanged; }

    // The results-service access token. It is a secret: kept in a file of its own in the user's
    // config folder, readable only by the user, never in the INI file beside the program. A token
    // found in the INI file (older installations) is moved there at construction.
    const std::string& GetAccessToken() const { return m_Token; }
    bool SetAccessToken(const std::string& token);
    std::string GetTokenFilePath() const;
    // The folder of the token files; empty: $XDG_CONFIG_HOME (or ~/.config) + "/6573/tokens".
    static void SetTokenFolder(const std::string& folder);

    bool GetManualControl() const { return m_fManualControl; }
    void SetManualControl(bool manual);
    virtual bool IsBusy() const { return m_uiBusy != 0; }
    // Whether any operation holds the unit: by default its busy mark; a unit with ports also
    // counts the runs on them.
    virtual bool IsInUse() const { return IsBusy(); }
    virtual void BeginBusy();
    virtual void EndBusy();
    void NotifyAddConfigFields(CMMBaseView* form);
    void NotifyConfigAccepted();
    void NotifyConfigCancelled();

    // An instrument that is not calibrated (and not a demonstration unit): entry 1422 in the
    // log's calibration category at every report, and a note of message 1421 with the title once
    // until its state changes, across starts of the program: its section keeps, under
    // kUncalibratedNotedKey, the serial number it was last told about. The notes the start left
    // about its calibration file (AddCalibrationNote) go out in the same note, so that the user
    // gets one note per instrument at a start, or none when nothing changed.
    static constexpr unsigned kMsgNotCalibrated = 1421;
    static constexpr unsigned kMsgNotCalibratedEntry = 1422;
    static constexpr const char* kUncalibratedNotedKey = "UncalibratedNoted";
    // `noteId` is the note's text (the unit's title fills it): the analyzer's unless a unit of
    // another kind names its own calibrations.
    void ReportCalibrationState(CInstLog* log, bool calibrated,
                                unsigned noteId = kMsgNotCalibrated);
    void AddCalibrationNote(const CStr& text);
    const std::vector<CStr>& PendingCalibrationNotes() const { return m_CalibrationNotes; }

    // The configuration dialog (the unit's command base + 3). The dialogs live in a library above
    // this one, which registers the handler at start-up; without one nothing happens.
    using ConfigureHandler = std::function<void(CInstConfigBase&)>;
    static void SetConfigureHandler(ConfigureHandler handler);
    virtual void Configure();

private:
    friend class CInstConfigData;
    friend class CInstConfigNotify;

    uint16_t m_uiUnit;
    int32_t m_iMenuBase;
    std::vector<CStr> m_CalibrationNotes;
    CProfileFile& m_Profile;
    std::string m_Serial, m_Model, m_Port, m_Token;
    uint32_t m_uiBackColor = 0xFFFFFF, m_uiForeColor = 0;
    std::string m_BootVersion, m_AppVersion;
    bool m_fSessionChanged = false;
    std::string m_Name;
    std::string m_HardwareDir, m_AppImage, m_SettingsFile, m_CalFile, m_BoardFile, m_ScheduleFile,
        m_ProbDiagFile;
    std::vector<CInstConfigData*> m_Holders;
    std::vector<CInstConfigNotify*> m_Observers;
    bool m_fManualControl = false;
    uint16_t m_uiBusy = 0;
};

// A colour setting "r g b": missing numbers keep the default's; each taken as its low 8 bits.
uint32_t ParseColorSetting(const std::string& text, uint32_t def);
