// The calibrations of one connected analyzer in the program: the program around them (its
// configuration, its instrument log, the user's notes and questions, the service mode and the
// user's rights) and the wizards' saved records in the analyzer's settings file.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "desktop/control/calibration/cal_wizards.h"

class CInstConfigBase;
class CInstLog;

class CAnalyzerCalHost : public ICalHost {
public:
    // `onPoPressure`: told of a Po the pressure-zero function measured, after the configuration
    // took it (the analysis start of the program reads it there or through this).
    CAnalyzerCalHost(CInstConfigBase& config, std::shared_ptr<CInstLog> log,
                     std::function<void(double)> onPoPressure = {});

    int64_t Now() override;
    void LogCalibration(int textId, const std::vector<std::string>& args) override;
    void LogMessage(int textId, const std::vector<std::string>& args) override;
    void PostNote(int textId, const std::vector<std::string>& args) override;
    bool AskYesNo(int textId) override;
    bool ConfirmCancel(int textId) override;
    void ReportCalibrationState(bool fullyCalibrated) override;
    bool ServiceMode() const override;
    bool FullRights() const override;
    std::string Title() const override;
    bool HasPoTube() const override;
    bool HasTallElevator() const override;
    bool IsBusy() const override;
    void BeginBusy() override;
    void EndBusy() override;
    bool ManualControl() const override;
    void AcquireRunOnce() override;
    void ReleaseRunOnce() override;
    bool IsRunOnceHeld() const override;
    void SetPoPressure(double mmHg) override;

private:
    CInstConfigBase& m_rConfig;
    std::shared_ptr<CInstLog> m_pLog;
    std::function<void(double)> m_OnPo;
    // The holds this analyzer's calibrations took, so that they give back only their own.
    int m_iRunOnce = 0;
};

// The wizards' records as subsets of the analyzer's settings file.
class CCalSettingsStore : public ICalWizardStore {
public:
    explicit CCalSettingsStore(std::string settingsFile) : m_File(std::move(settingsFile)) {}
    bool Load(uint16_t subsetId, std::vector<uint8_t>& bytes) override;
    bool Save(uint16_t subsetId, const std::vector<uint8_t>& bytes) override;

private:
    std::string m_File;
};
